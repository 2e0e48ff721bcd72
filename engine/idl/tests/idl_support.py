"""Shared helpers of the EngineService cross-language tests.

The Python bindings generated from Engine.thrift describe every record and argument list
(`thrift_spec`); the helpers walk those descriptions so the Python tests and the generated
C++ test handler fill records and arguments with the same values.
"""
import importlib
import os
import sys

from thrift.Thrift import TType

TYPE_NAMES = {TType.BOOL: "bool", TType.BYTE: "byte", TType.I32: "i32",
              TType.DOUBLE: "double", TType.STRING: "string", TType.STRUCT: "struct"}


def load_generated(gen_dir=None):
    """Imports the generated package; returns (EngineService module, ttypes module)."""
    gen_dir = gen_dir or os.environ["ENGINE_IDL_GEN_PY"]
    if gen_dir not in sys.path:
        sys.path.insert(0, gen_dir)
    return (importlib.import_module("engine_idl.EngineService"),
            importlib.import_module("engine_idl.ttypes"))


def fields(layout):
    """The (id, ttype, name, typeargs) entries of a thrift_spec, in id order."""
    return [(f[0], f[1], f[2], f[3]) for f in (layout or ()) if f is not None]


def method_names(service):
    """Method names in the order the definition declares them."""
    return [name for name in vars(service.Iface) if name.startswith("Th_")]


def leaf_value(ttype, k):
    """Value number k of a field of wire type ttype: distinct, non-zero and exactly representable."""
    if ttype == TType.BOOL:
        return k % 2 == 1
    if ttype == TType.BYTE:
        return (k * 37) % 256 - 128
    if ttype == TType.I32:
        return k * 7919 - 1000000
    if ttype == TType.DOUBLE:
        return k * 1.1 - 400.0
    if ttype == TType.STRING:
        return "text %d \u00e4\u00f6" % k
    raise ValueError("unexpected type %d" % ttype)


def filled(cls, counter=None):
    """An instance of record class cls with every leaf of its tree set from a running counter."""
    counter = counter if counter is not None else [0]
    obj = cls()
    for fid, ttype, name, typeargs in fields(cls.thrift_spec):
        if ttype == TType.STRUCT:
            setattr(obj, name, filled(typeargs[0], counter))
        else:
            counter[0] += 1
            setattr(obj, name, leaf_value(ttype, counter[0]))
    return obj


def arg_values(method_no, layout):
    """Arguments of the call of method number method_no: {name: value}."""
    return {name: leaf_value(ttype, method_no * 20 + fid) for fid, ttype, name, _ in fields(layout)}


def format_value(ttype, value):
    """How the recording test handler prints an argument."""
    if ttype == TType.BOOL:
        return "true" if value else "false"
    if ttype == TType.DOUBLE:
        return "%.17g" % value
    return str(value)
