#!/usr/bin/env python3
"""A push relay for the tests, on 127.0.0.1 and a port the system picks.

Prints "<port> <pid>" once listening. Every request is appended to the log file given as the first
argument as one JSON line: method, path, headers (in order, as pairs) and the body text.

Routes: POST /v1/devices registers (the token's value can ask for an odd answer: "duplicate",
"junk", "status-503", "no-credential", "short-id", "big"); PUT /v1/devices/{id} and
POST /v1/devices/{id}/test need the registration's credential (401 otherwise, 404 for an unknown
id) and the test's locale can ask for an answer too ("trailing", "spaced", "junk", "empty",
"status-429"); DELETE /v1/devices/{id} answers 204 without a body.
"""
import json
import os
import secrets
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG = sys.argv[1]
LOCK = threading.Lock()
DEVICES = {}


def new_registration():
    raw = secrets.token_hex(16)
    rid = "-".join([raw[0:8], raw[8:12], raw[12:16], raw[16:20], raw[20:32]])
    credential = secrets.token_urlsafe(32)[:43]
    return rid, credential


class Relay(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=None):
        data = body.encode() if isinstance(body, str) else (body or b"")
        self.send_response(status)
        if status != 204:
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if status != 204:
            self.wfile.write(data)

    def record(self, body):
        with LOCK, open(LOG, "a") as log:
            log.write(json.dumps({"method": self.command, "path": self.path,
                                  "headers": list(self.headers.items()), "body": body}) + "\n")

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else None
        self.record(body)
        parts = self.path.split("/")
        if self.command == "POST" and self.path == "/v1/devices":
            return self.register(json.loads(body))
        if len(parts) < 4 or parts[1:3] != ["v1", "devices"]:
            return self.answer(404, "{}")
        rid = parts[3]
        with LOCK:
            credential = DEVICES.get(rid)
        if credential is None:
            return self.answer(404, '{"error":"unknown"}')
        if self.headers.get("Authorization") != "Bearer " + credential:
            return self.answer(401, '{"error":"unauthorized"}')
        if self.command == "PUT" and len(parts) == 4:
            return self.answer(200, '{"updated":true}')
        if self.command == "POST" and parts[4:] == ["test"]:
            locale = json.loads(body).get("locale")
            odd = {"trailing": "{} x", "spaced": " \t{} \r\n", "junk": "<html>", "empty": ""}
            if locale == "status-429":
                return self.answer(429, "{}")
            return self.answer(202, odd.get(locale, '{"queued":true}'))
        if self.command == "DELETE" and len(parts) == 4:
            with LOCK:
                DEVICES.pop(rid, None)
            return self.answer(204)
        return self.answer(405, "{}")

    def register(self, request):
        rid, credential = new_registration()
        token = request.get("token")
        if token == "status-503":
            return self.answer(503, '{"error":"down"}')
        if token == "junk":
            return self.answer(200, "not json")
        if token == "big":
            return self.answer(200, json.dumps({"padding": "x" * 20000}))
        with LOCK:
            DEVICES[rid] = credential
        if token == "duplicate":
            return self.answer(201, '{"id":"first","credential":"first","id":"%s","credential":"%s"}' % (rid, credential))
        if token == "no-credential":
            return self.answer(201, json.dumps({"id": rid}))
        if token == "short-id":
            return self.answer(201, json.dumps({"id": rid[:35], "credential": credential}))
        return self.answer(201, json.dumps({"id": rid, "credential": credential, "expires": None}))

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


server = ThreadingHTTPServer(("127.0.0.1", 0), Relay)
print(server.server_address[1], os.getpid(), flush=True)
server.serve_forever()
