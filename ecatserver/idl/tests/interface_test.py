"""ethercat definition through the generated Python bindings: the 35 methods in order with their
parameter ids and types, the records in declaration order with their slot containers and required
fields, the two enumerations, and filled records that encode to the same bytes in C++ and Python.
"""
import importlib
import os
import re
import subprocess
import sys
import unittest

from thrift.Thrift import TType
from thrift.protocol import TBinaryProtocol
from thrift.protocol.TProtocol import TProtocolException
from thrift.transport import TTransport

GEN_PY = os.environ.get("ECAT_IDL_GEN_PY", "")
REENCODE = os.environ.get("ECAT_IDL_REENCODE", "")

TYPE_NAMES = {TType.BYTE: "byte", TType.I16: "i16", TType.I32: "i32", TType.I64: "i64",
              TType.DOUBLE: "double", TType.STRING: "string", TType.STRUCT: "struct", TType.LIST: "list"}

# No. result name(parameters): parameter ids run from 1 in the order given.
METHODS = """
  1 slaveinfo_all slaveinfo_each()
  2 slaveinfo slaveinfo_a(string masterindex, byte slaveindex)
  3 configinfo_all configinfo_each()
  4 configinfo configinfo_a(string masterindex, byte slaveindex)
  5 domaininfo_all domainsinfo_each()
  6 domaininfo domainsinfo_a(string masterindex, byte slaveindex)
  7 i32 slavenum()
  8 i32 masternum()
  9 void download_sdo(DownLoadinfo downloadinfo)
 10 i64 upload_sdo_i(UpLoadinfo uploadinfo)
 11 double upload_sdo_d(UpLoadinfo uploadinfo)
 12 void write_reg(Write_Reg writereg)
 13 i64 read_reg_i(Read_Reg readreg)
 14 double read_reg_d(Read_Reg readreg)
 15 string master_version()
 16 master_info masterinfo(string masterindex)
 17 pdoinfo_all pdoinfo_each()
 18 pdo_info pdoinfo_a(string masterindex, byte slaveindex)
 19 sdoinfo_all sdoinfo_each()
 20 sdo_info sdoinfo_a(string masterindex, byte slaveindex)
 21 crc_port_all get_crc_each()
 22 CRC_port get_crc_a(string masterindex, byte slaveindex)
 23 void reset_crc()
 24 void slave_state_change(slavestate slave_state)
 25 i32 slavenum_a(string masterindex)
 26 i32 th_foe_write(WriteFoe write_foe)
 27 i32 th_sii_write(SiiXml sii_xml)
 28 i32 th_sii_read(SiiXml sii_xml)
 29 pdo_entry_lcec_read_t th_pdo_lcec_read_one(pdo_entry_lcec_read_t pdo_read_data)
 30 list<pdo_entry_lcec_read_t> th_pdo_lcec_read()
 31 i32 th_pdo_lcec_write(pdo_entry_lcec_write_t pdo_entry_write_data)
 32 i32 th_pdo_lcec_write_force(pdo_entry_lcec_write_t pdo_entry_write_data)
 33 i32 th_pdo_lcec_write_release(pdo_entry_lcec_write_t pdo_entry_write_data)
 34 byte th_pdo_lcec_get_write_cmd(pdo_entry_lcec_write_t pdo_entry_write_data)
 35 byte th_pdo_lcec_write_release_all()
"""

RATES = ["Devices_tx_frame_rates", "Devices_rx_frame_rates", "Devices_tx_byte_rates", "Devices_rx_byte_rates",
         "Tx_frame_rates", "Rx_frame_rates", "Tx_byte_rates", "Rx_byte_rates", "Loss_rates", "Frame_loss"]

# The 56 records in declaration order.
RECORDS = (["COE_details", "Flags", "slave_port_link", "Ports", "slaveinfo", "slaveinfo_all",
            "th_pdo_entry", "PDO_ENTRY", "th_syncs_pdo", "SYNCS_PDO", "th_myconfig_info_pdo", "SYNCS",
            "configinfo", "configinfo_all",
            "FMMU_data", "th_fmmu_info_st", "FMMU_info_st", "domaininfo", "domaininfo_all",
            "DownLoadinfo", "UpLoadinfo", "Write_Reg", "Read_Reg", "MAC_address"] + RATES +
           ["master_info", "syncspdo", "th_syncspdos", "th_slavesync", "th_slavesyncs", "pdo_info", "pdoinfo_all",
            "th_entry_st", "th_mysdo_entry_st", "slavesdo_st", "th_slavesdo_st", "sdo_info", "sdoinfo_all",
            "port", "PORT", "CRC_port", "crc_port_all", "slavestate", "WriteFoe", "SiiXml",
            "pdo_entry_lcec_read_t", "pdo_entry_lcec_write_t"])

# Fixed-slot containers: record, slot type, stem, number of slots (ids 1..N).
CONTAINERS = [
    ("slaveinfo_all", "slaveinfo", "slave", 50),
    ("PDO_ENTRY", "th_pdo_entry", "entry", 32),
    ("SYNCS_PDO", "th_syncs_pdo", "pdo", 16),
    ("SYNCS", "th_myconfig_info_pdo", "syncs", 16),
    ("configinfo_all", "configinfo", "config", 50),
    ("FMMU_data", "i32", "data", 16),
    ("FMMU_info_st", "th_fmmu_info_st", "fmmu_info", 50),
    ("domaininfo_all", "domaininfo", "domain", 10),
    ("th_syncspdos", "syncspdo", "syncspdo", 16),
    ("th_slavesyncs", "th_slavesync", "th_slavesync", 8),
    ("pdoinfo_all", "pdo_info", "pdoinfo", 50),
    ("th_mysdo_entry_st", "th_entry_st", "th_entry", 16),
    ("th_slavesdo_st", "slavesdo_st", "th_slavesdo", 16),
    ("sdoinfo_all", "sdo_info", "sdoinfo", 50),
    ("PORT", "port", "port", 4),
    ("crc_port_all", "CRC_port", "crcport", 50),
    ("MAC_address", "i16", "devices_mac_address", 6),
] + [(r, "byte" if r == "Frame_loss" else "i32", r.lower(), 3) for r in RATES]

# Records spelled out field by field where the containers above do not already say it all.
# "type name" with ids 1..N (master_info: its own ids).
FIELDS = {
    "Ports": "i32 desc, slave_port_link link, i64 receive_time, i16 next_slave, i16 delay_to_next_dc",
    "configinfo": "i16 slave_alias, i16 position, i32 vendor_id, i32 product_code, byte attached_slave_al_state, "
                  "i16 watchdog_divider, i16 watchdog_intervals, SYNCS syncs, i32 sdo_count, i32 idn_count, "
                  "i32 slave_position, i16 dc_assign_activate, i32 cycle_time0, i32 cycle_time1, "
                  "i32 shift_time0, i32 shift_time1, i32 num",
    "domaininfo": "i32 domain_index, i32 domain_logical_base_address, i32 domain_mydata_size, "
                  "i16 domain_expected_working_counter, i16 domain_working_counter, i32 domain_data_size, "
                  "i32 domain_fmmu_count, FMMU_info_st fmmuinfo, i32 num",
    "syncspdo": "byte pdo_txrx, i32 pdo_index, byte pdo_entry_count, PDO_ENTRY entry",
    "th_slavesync": "i32 physical_start_address, i32 default_size, i32 control_register, byte enable, "
                    "i32 pdo_count, th_syncspdos syncspdo",
    "pdo_info": "byte master_index, byte slave_position, i16 sync_count, th_slavesyncs slavesyncs, i32 num",
    "sdo_info": "byte master_index, i16 slave_position, i32 slave_sdo_count, th_slavesdo_st th_slavesdo, i32 num",
    "CRC_port": "PORT th_port, string slave_name, i32 num",
    "DownLoadinfo": "string slave_position, string data_type, string sdo_index, string sdo_subindex, "
                    "string value, string master_index",
    "Read_Reg": "string slave_position, string data_type, string reg_address, string master_index",
    "WriteFoe": "string master_index, string slave_position, string file_name, string file_password",
    "pdo_entry_lcec_read_t": "byte master_index, i16 slave_position, i16 pdo_index, byte pdo_subindex, i32 data",
    "pdo_entry_lcec_write_t": "byte master_index, i16 slave_position, i16 pdo_index, byte pdo_subindex, i32 data",
}


def load():
    if GEN_PY not in sys.path:
        sys.path.insert(0, GEN_PY)
    return importlib.import_module("ethercat.ethercat"), importlib.import_module("ethercat.ttypes")


def fields(cls):
    return [(f[0], f[1], f[2], f[3]) for f in (cls.thrift_spec or ()) if f is not None]


def type_name(ttype, typeargs):
    if ttype == TType.STRUCT:
        return typeargs[0].__name__
    if ttype == TType.LIST:
        return "list<%s>" % typeargs[1][0].__name__
    return TYPE_NAMES[ttype]


def described(cls):
    return ["%s %s" % (type_name(t, a), n) for _, t, n, a in fields(cls)]


def encoded(record):
    buffer = TTransport.TMemoryBuffer()
    record.write(TBinaryProtocol.TBinaryProtocol(buffer))
    return buffer.getvalue()


def leaf(ttype, k):
    """Value k of a wire type: distinct, non-zero, reaching the ends of the signed ranges."""
    if ttype == TType.BYTE:
        return (k * 37) % 256 - 128
    if ttype == TType.I16:
        return (k * 4099) % 65536 - 32768
    if ttype == TType.I32:
        return (k * 2654435761) % 2**32 - 2**31
    if ttype == TType.I64:
        return (k * 0x9E3779B97F4A7C15) % 2**64 - 2**63
    if ttype == TType.STRING:
        return "EL%04d \u00e4 %d" % (k, k)
    raise ValueError(ttype)


def filled(cls, counter):
    record = cls()
    for _, ttype, name, typeargs in fields(cls):
        if ttype == TType.STRUCT:
            setattr(record, name, filled(typeargs[0], counter))
        else:
            counter[0] += 1
            setattr(record, name, leaf(ttype, counter[0]))
    return record


class Interface(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service, cls.ttypes = load()

    def test_methods_in_order_with_parameter_ids_and_types(self):
        expected = [re.fullmatch(r"\s*(\d+) (\S+) (\w+)\((.*)\)", line).groups()
                    for line in METHODS.strip().splitlines()]
        self.assertEqual([int(no) for no, _, _, _ in expected], list(range(1, 36)))
        names = [name for name in vars(self.service.Iface) if not name.startswith("_")]
        self.assertEqual(names, [name for _, _, name, _ in expected])
        self.assertEqual(list(self.service.Processor(None)._processMap), names)
        for _, result, name, params in expected:
            with self.subTest(method=name):
                args = getattr(self.service, name + "_args")
                self.assertEqual([fid for fid, _, _, _ in fields(args)], list(range(1, len(fields(args)) + 1)))
                self.assertEqual(described(args), [p for p in params.split(", ") if p])
                results = fields(getattr(self.service, name + "_result"))
                if result == "void":
                    self.assertEqual(results, [])
                else:
                    self.assertEqual([(fid, n) for fid, _, n, _ in results], [(0, "success")])
                    self.assertEqual(described(getattr(self.service, name + "_result")), [result + " success"])

    def test_records_in_declaration_order_without_gaps(self):
        declared = [name for name, value in vars(self.ttypes).items()
                    if isinstance(value, type) and hasattr(value, "thrift_spec")
                    and value.__module__ == self.ttypes.__name__]
        self.assertEqual(len(RECORDS), 56)
        self.assertEqual(declared, RECORDS)
        for record in RECORDS:
            with self.subTest(record=record):
                ids = [fid for fid, _, _, _ in fields(getattr(self.ttypes, record))]
                if record == "master_info":
                    self.assertEqual(ids, list(range(1, 28)) + [29, 30, 31])
                else:
                    self.assertEqual(ids, list(range(1, len(ids) + 1)))

    def test_slot_containers_and_spelled_out_records(self):
        for record, slot_type, stem, count in CONTAINERS:
            with self.subTest(record=record):
                self.assertEqual(described(getattr(self.ttypes, record)),
                                 ["%s %s%d" % (slot_type, stem, k) for k in range(count)])
        for record, decls in FIELDS.items():
            with self.subTest(record=record):
                self.assertEqual(described(getattr(self.ttypes, record)), decls.split(", "))
        master = described(self.ttypes.master_info)
        self.assertEqual(master[26:], ["Frame_loss frame_loss", "i64 app_time", "i64 dc_ref_time", "i64 ref_clock"])
        self.assertEqual(len(described(self.ttypes.slaveinfo)), 39)

    def test_required_fields_of_the_share_records(self):
        names = ["master_index", "slave_position", "pdo_index", "pdo_subindex", "data"]
        for missing in names:
            with self.subTest(missing=missing):
                read = self.ttypes.pdo_entry_lcec_read_t(**{n: 1 for n in names if n != missing})
                with self.assertRaises(TProtocolException):
                    read.validate()
                write = self.ttypes.pdo_entry_lcec_write_t(**{n: 1 for n in names if n != missing})
                if missing == "master_index":
                    with self.assertRaises(TProtocolException):
                        write.validate()
                else:
                    write.validate()
        self.ttypes.pdo_entry_lcec_write_t(master_index=0).validate()

    def test_enumerations(self):
        self.assertEqual(self.ttypes.slave_port_desc._VALUES_TO_NAMES,
                         {0: "PORT_NOT_IMPLEMENTED", 1: "PORT_NOT_CONFIGURED", 2: "PORT_EBUS", 3: "PORT_MII"})
        self.assertEqual(self.ttypes.slave_dc_range._VALUES_TO_NAMES, {0: "DC_32", 1: "DC_64"})

    def test_filled_records_encode_to_the_same_bytes_in_cpp(self):
        for record in ["slaveinfo", "configinfo", "domaininfo", "master_info", "pdo_info", "sdo_info",
                       "crc_port_all", "DownLoadinfo", "slavestate", "pdo_entry_lcec_read_t",
                       "pdo_entry_lcec_write_t"]:
            with self.subTest(record=record):
                value = filled(getattr(self.ttypes, record), [0])
                sent = encoded(value)
                run = subprocess.run([REENCODE, record], input=sent, capture_output=True, timeout=60)
                self.assertEqual(run.returncode, 0, run.stderr[-500:])
                self.assertEqual(run.stdout, sent)
                back = getattr(self.ttypes, record)()
                back.read(TBinaryProtocol.TBinaryProtocol(TTransport.TMemoryBuffer(run.stdout)))
                self.assertEqual(back, value)
        # The text form of the C++ record: bytes as characters, enumerations by number when unknown.
        slave = filled(self.ttypes.slaveinfo, [0])
        slave.dc_range = 1
        slave.port0.desc = 2
        slave.has_general_category = ord("A")
        text = subprocess.run([REENCODE, "slaveinfo"], input=encoded(slave), capture_output=True).stderr
        self.assertIn(b", has_general_category=A, coe_details=COE_details(", text)
        self.assertIn(b"port0=Ports(desc=PORT_EBUS, link=", text)
        self.assertIn(b", dc_range=DC_64, ", text)
        self.assertTrue(text.startswith(b"slaveinfo(position=%d, " % slave.position))


if __name__ == "__main__":
    unittest.main()
