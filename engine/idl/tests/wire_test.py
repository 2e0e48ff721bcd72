"""EngineService across languages: the generated Python client against a C++ server built from
the generated C++ processor, over TCP on 127.0.0.1 (port chosen by the system), binary protocol
over a buffered transport.
"""
import binascii
import os
import socket
import subprocess
import unittest

import idl_support
from thrift.Thrift import TApplicationException, TMessageType, TType
from thrift.protocol import TBinaryProtocol
from thrift.transport import TSocket, TTransport

SERVER = os.environ.get("ENGINE_IDL_WIRE_SERVER", "")


def encoded(record):
    buffer = TTransport.TMemoryBuffer()
    record.write(TBinaryProtocol.TBinaryProtocol(buffer))
    return buffer.getvalue()


class Wire(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service, cls.ttypes = idl_support.load_generated()
        cls.server = subprocess.Popen([SERVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        first = cls.server.stdout.readline().split()
        if len(first) != 2 or first[0] != "PORT":
            cls.server.kill()
            raise RuntimeError("test server did not start: %r" % first)
        cls.port = int(first[1])

    @classmethod
    def tearDownClass(cls):
        cls.server.stdin.close()  # the server stops when its input ends
        try:
            cls.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.server.kill()
            cls.server.wait()

    def connect(self):
        sock = TSocket.TSocket("127.0.0.1", self.port)
        sock.setTimeout(10000)
        transport = TTransport.TBufferedTransport(sock)
        transport.open()
        self.addCleanup(transport.close)
        protocol = TBinaryProtocol.TBinaryProtocol(transport)
        return self.service.Client(protocol), transport, protocol

    def recorded(self):
        return self.server.stdout.readline().rstrip("\n")

    def test_every_method_reaches_the_handler_with_its_arguments(self):
        client, _, _ = self.connect()
        for no, name in enumerate(idl_support.method_names(self.service), start=1):
            with self.subTest(method=name):
                layout = getattr(self.service, name + "_args").thrift_spec
                args = idl_support.arg_values(no, layout)
                reply = getattr(client, name)(**args)
                line = "|".join([name] + [idl_support.format_value(ttype, args[pname])
                                          for _, ttype, pname, _ in idl_support.fields(layout)])
                self.assertEqual(self.recorded(), line)
                result_type = idl_support.fields(getattr(self.service, name + "_result").thrift_spec)[0][1]
                if name == "Th_updateStatus":
                    self.assertEqual(reply, idl_support.filled(self.ttypes.Th_EMC_STAT))
                elif name == "Th_updateError":
                    self.assertEqual(reply, idl_support.filled(self.ttypes.Th_errorMessage))
                elif result_type == TType.STRING:
                    self.assertEqual(reply, "reply of " + name)
                elif result_type == TType.DOUBLE:
                    self.assertEqual(reply, no + 0.25)
                else:
                    self.assertEqual(reply, no)

    def test_filled_records_encode_alike_in_both_languages(self):
        dump = subprocess.run([SERVER, "--dump"], capture_output=True, text=True, timeout=30, check=True)
        cpp_status, cpp_message = dump.stdout.split()
        status = encoded(idl_support.filled(self.ttypes.Th_EMC_STAT))
        self.assertEqual(binascii.unhexlify(cpp_status), status)
        self.assertEqual(len(status), 6318 + 3 * len("text 00 \u00e4\u00f6".encode()))
        self.assertEqual(binascii.unhexlify(cpp_message), encoded(idl_support.filled(self.ttypes.Th_errorMessage)))

    def test_unknown_method_is_refused_and_the_connection_stays_usable(self):
        client, transport, protocol = self.connect()
        protocol.writeMessageBegin("Th_noSuchMethod", TMessageType.CALL, 41)
        protocol.writeStructBegin("args")
        protocol.writeFieldBegin("x", TType.I32, 1)
        protocol.writeI32(5)
        protocol.writeFieldEnd()
        protocol.writeFieldStop()
        protocol.writeStructEnd()
        protocol.writeMessageEnd()
        transport.flush()
        name, kind, seqid = protocol.readMessageBegin()
        error = TApplicationException()
        error.read(protocol)
        protocol.readMessageEnd()
        self.assertEqual((name, kind, seqid), ("Th_noSuchMethod", TMessageType.EXCEPTION, 41))
        self.assertEqual(error.type, TApplicationException.UNKNOWN_METHOD)
        self.assertEqual(error.message, "Invalid method name: 'Th_noSuchMethod'")
        self.assertEqual(client.Th_sendJogCont(3, 120.0), 17)
        self.assertEqual(self.recorded(), "Th_sendJogCont|3|120")

    def test_skipped_and_missing_arguments_reach_the_handler_as_defaults(self):
        # Raw calls: fields in any order, wrong wire types and unknown ids are skipped.
        _, transport, protocol = self.connect()

        def call(name, fields):
            protocol.writeMessageBegin(name, TMessageType.CALL, 7)
            protocol.writeStructBegin("args")
            for fid, ttype, value in fields:
                protocol.writeFieldBegin("f", ttype, fid)
                {TType.I32: protocol.writeI32, TType.DOUBLE: protocol.writeDouble,
                 TType.BOOL: protocol.writeBool, TType.STRING: protocol.writeString}[ttype](value)
                protocol.writeFieldEnd()
            protocol.writeFieldStop()
            protocol.writeStructEnd()
            protocol.writeMessageEnd()
            transport.flush()
            reply = getattr(self.service, name + "_result")()
            _, kind, _ = protocol.readMessageBegin()
            self.assertEqual(kind, TMessageType.REPLY)
            reply.read(protocol)
            protocol.readMessageEnd()
            return self.recorded()

        cases = [
            ("Th_sendJogCont", [(2, TType.DOUBLE, 1.5), (1, TType.I32, 4)], "Th_sendJogCont|4|1.5"),
            ("Th_sendJogCont", [(1, TType.I32, 1), (1, TType.I32, 2)], "Th_sendJogCont|2|0"),
            ("Th_sendJogStop", [(1, TType.DOUBLE, 3.0)], "Th_sendJogStop|0"),
            ("Th_sendEstop", [(1, TType.I32, 9), (4, TType.STRING, "x")], "Th_sendEstop"),
            ("Th_sendTrajPipeBlendVel", [(1, TType.I32, 1)], "Th_sendTrajPipeBlendVel|false"),
            ("Th_sendTrajEnableVelS", [(1, TType.I32, 1)], "Th_sendTrajEnableVelS|0"),
            ("Th_WriteSDODataDoubleWithoutSubindex", [(4, TType.DOUBLE, 2.0), (3, TType.DOUBLE, 6.5)],
             "Th_WriteSDODataDoubleWithoutSubindex|0|0|6.5|0"),
            ("Th_iniLoad", [(1, TType.I32, 1)], "Th_iniLoad|"),
        ]
        for name, fields, line in cases:
            with self.subTest(method=name, fields=fields):
                self.assertEqual(call(name, fields), line)

    def test_over_deep_call_closes_only_its_own_connection(self):
        deep = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        self.addCleanup(deep.close)
        body = b"".join(b"\x0c\x00\x01" for _ in range(70)) + b"\x00" * 71  # 70 nested unknown records
        name = b"Th_init"
        deep.sendall(b"\x80\x01\x00\x01" + len(name).to_bytes(4, "big") + name + b"\x00\x00\x00\x01" + body)
        try:
            answer = deep.recv(64)
        except ConnectionResetError:
            answer = b""
        self.assertEqual(answer, b"")  # closed without a reply
        client, _, _ = self.connect()
        self.assertEqual(client.Th_init(), 1)
        self.assertEqual(self.recorded(), "Th_init")


if __name__ == "__main__":
    unittest.main()
