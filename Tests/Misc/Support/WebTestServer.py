#!/usr/bin/env python3
"""The web requests' tests' server: listens on 127.0.0.1 (HTTPS with --cert and --key), prints
"PORT <n>" once it listens, and answers until it is killed.

  /hello                 "hello"
  /echo                  the request: "<METHOD> <path>", its header lines, a blank line, its body
  /bytes/<n>             n bytes (the byte at i is i modulo 251), sent in pieces of 4096 with a
                         pause of ?pause= seconds between them
  /stall/<n>             announces n bytes, sends the first 1000 and then nothing
  /chunked               "one two three " in chunked encoding
  /flaky/<token>/<n>     the first request for a token announces n bytes, sends half and drops
                         the connection; later ones send them all (as /bytes)
  /drop                  closes the connection without an answer
  /redirect?to=<path>    302 to the path
  /loop                  302 to itself, every time
  /chain/<n>             302 to /chain/<n - 1>; /chain/0 answers "hello"
  /files/<name>          the file from --root, in pieces of ?piece= bytes (all at once without),
                         ?pause= seconds apart, stalling after ?stall= bytes when given
"""
import argparse
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

flaky_seen = set()
flaky_lock = threading.Lock()


def pattern(n):
    return bytes(i % 251 for i in range(n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def send_bytes(self, data, piece=4096, pause=0.0, stall=None, announced=None):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if announced == "none":
            # The body runs to the end of the connection.
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(data) if announced is None else announced))
        self.end_headers()
        sent = 0
        while sent < len(data):
            if stall is not None and sent >= stall:
                # Hold the connection open without sending; the client gives up first.
                time.sleep(60)
                return
            end = min(len(data), sent + piece)
            if stall is not None:
                end = min(end, stall) if sent < stall else end
            self.wfile.write(data[sent:end])
            self.wfile.flush()
            sent = end
            if pause > 0 and sent < len(data):
                time.sleep(pause)

    def answer(self, body):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        parts = [p for p in url.path.split("/") if p]
        pause = float(query.get("pause", ["0"])[0])
        if url.path == "/hello":
            self.send_bytes(b"hello")
        elif url.path == "/echo":
            lines = ["%s %s" % (self.command, self.path)]
            lines += ["%s: %s" % (k, v) for k, v in self.headers.items()]
            self.send_bytes(("\n".join(lines) + "\n\n").encode() + body)
        elif len(parts) == 2 and parts[0] == "bytes":
            self.send_bytes(pattern(int(parts[1])), pause=pause, announced=query.get("announced", [None])[0])
        elif len(parts) == 2 and parts[0] == "stall":
            self.send_bytes(pattern(int(parts[1])), stall=1000)
        elif url.path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for word in (b"one ", b"two ", b"three "):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(word), word))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        elif len(parts) == 3 and parts[0] == "flaky":
            with flaky_lock:
                first = parts[1] not in flaky_seen
                flaky_seen.add(parts[1])
            n = int(parts[2])
            if first:
                self.send_response(200)
                self.send_header("Content-Length", str(n))
                self.end_headers()
                self.wfile.write(pattern(n)[: n // 2])
                self.wfile.flush()
                self.close_now()
            else:
                self.send_bytes(pattern(n))
        elif url.path == "/drop":
            self.close_now()
        elif url.path == "/redirect":
            self.redirect(query.get("to", ["/hello"])[0])
        elif url.path == "/loop":
            self.redirect("/loop")
        elif len(parts) == 2 and parts[0] == "chain":
            n = int(parts[1])
            if n > 0:
                self.redirect("/chain/%d" % (n - 1))
            else:
                self.send_bytes(b"hello")
        elif len(parts) == 2 and parts[0] == "files":
            path = os.path.join(self.root, os.path.basename(parts[1]))
            if not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, "rb") as f:
                data = f.read()
            piece = int(query.get("piece", [str(max(len(data), 1))])[0])
            stall = int(query["stall"][0]) if "stall" in query else None
            self.send_bytes(data, piece=piece, pause=pause, stall=stall)
        else:
            self.send_error(404)

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def close_now(self):
        self.close_connection = True
        try:
            self.connection.shutdown(2)
        except OSError:
            pass

    def do_GET(self):
        self.answer(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.answer(self.rfile.read(length))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    Handler.root = args.root
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
