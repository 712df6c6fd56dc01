#!/usr/bin/env python3
"""An outside automation client: connects to the agent on 127.0.0.1 at the port given, sends each
request line read from standard input and prints the reply line the agent gives for it, in order.
With --time N it instead sends the one request N times and prints the mean round trip in
microseconds."""

import socket
import sys
import time


def main():
    port = int(sys.argv[1])
    with socket.create_connection(("127.0.0.1", port), timeout=60) as connection:
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        replies = connection.makefile("rb")
        if len(sys.argv) > 3 and sys.argv[2] == "--time":
            rounds = int(sys.argv[3])
            request = sys.stdin.buffer.readline()
            start = time.perf_counter()
            for _ in range(rounds):
                connection.sendall(request)
                if not replies.readline():
                    sys.exit("connection closed")
            print((time.perf_counter() - start) / rounds * 1e6)
            return
        for request in sys.stdin.buffer:
            if not request.strip():
                continue
            connection.sendall(request if request.endswith(b"\n") else request + b"\n")
            reply = replies.readline()
            if not reply:
                sys.exit("connection closed before a reply")
            sys.stdout.write(reply.decode("utf-8"))
            sys.stdout.flush()


main()
