#!/usr/bin/python3
"""A bus that speaks only the authentication dialogue and Hello, in the way a test asks for.

Usage: sasl_server.py SOCKET_PATH SCENARIO [ARGUMENT]

Prints "ready" once listening. When the client has gone (or the scenario is over) it prints
"received " and the hex of every byte the client sent before its first message, then "messages "
and the number of whole messages it read after that.
"""
import socket
import struct
import sys

path, scenario = sys.argv[1], sys.argv[2]
argument = sys.argv[3] if len(sys.argv) > 3 else ""

listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(path)
listener.listen(1)
print("ready", flush=True)
listener.settimeout(10)
client, _ = listener.accept()
client.settimeout(10)

received = bytearray()
messages = 0


def read_line():
    line = bytearray()
    while not line.endswith(b"\r\n"):
        byte = client.recv(1)
        if not byte:
            raise EOFError
        line += byte
    received.extend(line)
    return bytes(line)


def read_exact(length):
    data = bytearray()
    while len(data) < length:
        chunk = client.recv(length - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return bytes(data)


def read_message():
    """One whole message; answers its serial."""
    global messages
    fixed = read_exact(16)
    order = "<" if fixed[0:1] == b"l" else ">"
    body_length, serial, fields_length = struct.unpack(order + "III", fixed[4:16])
    read_exact(((fields_length + 7) & ~7) + body_length)
    messages += 1
    return serial


def pad(data, alignment):
    return data + b"\0" * (-len(data) % alignment)


def method_return(reply_serial, signature, body):
    """A little-endian method return from the bus with one header field per code."""
    fields = b""
    for code, kind, value in ((5, "u", reply_serial), (7, "s", "org.freedesktop.DBus"), (8, "g", signature)):
        fields = pad(fields, 8) if fields else fields
        fields += bytes([code, 1]) + kind.encode() + b"\0"
        if kind == "u":
            fields = pad(fields, 4) + struct.pack("<I", value)
        elif kind == "g":
            fields += bytes([len(value)]) + value.encode() + b"\0"
        else:
            fields = pad(fields, 4) + struct.pack("<I", len(value)) + value.encode() + b"\0"
    header = struct.pack("<cBBBIII", b"l", 2, 1, 1, len(body), 1, len(fields)) + fields
    return pad(header, 8) + body


def string_body(text):
    return struct.pack("<I", len(text)) + text.encode() + b"\0"


try:
    nul = read_exact(1)
    received.extend(nul)
    read_line()  # AUTH EXTERNAL …
    if scenario == "reject":
        client.sendall(b"REJECTED EXTERNAL\r\n")
        read_line()
    elif scenario == "data-twice":
        client.sendall(b"DATA\r\n")
        read_line()
        client.sendall(b"DATA\r\n")
        read_line()
    elif scenario == "line":
        client.sendall(b"x" * int(argument) + b"\r\n")
        read_line()
    elif scenario == "not-text":
        client.sendall(b"OK \xff\xfe\r\n")
        read_line()
    elif scenario == "close":
        pass
    else:
        if scenario == "data-then-ok":
            client.sendall(b"DATA\r\n")
            read_line()
        client.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
        read_line()  # BEGIN
        serial = read_message()
        if scenario == "hello-object-path":
            client.sendall(method_return(serial, "o", string_body("/not/a/name")))
        else:
            client.sendall(method_return(serial, "s", string_body(":1.42")))
        if scenario == "hello-then-close":
            pass
        else:
            while True:
                read_message()
except (EOFError, socket.timeout, ConnectionError):
    pass

client.close()
print("received " + received.hex(), flush=True)
print("messages %d" % messages, flush=True)
