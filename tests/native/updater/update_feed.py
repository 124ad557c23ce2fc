#!/usr/bin/env python3
"""A release feed for the updater tests: serves a folder over HTTPS on loopback.

Prints the chosen port on its first line, then serves until killed.
- a folder holding a file named "no-content" answers 204 for its latest.json;
- a download under /gate/ (not its latest.json) waits until the file
  "open-gate" exists in the root;
- every request path is appended to "requests.log" in the root.
"""
import http.server
import os
import ssl
import sys
import time

root, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        folder = os.path.dirname(self.path.lstrip("/"))
        if self.path.endswith("/latest.json") and os.path.exists(os.path.join(root, folder, "no-content")):
            self.send_response(204)
            self.end_headers()
            return
        if self.path.startswith("/gate/") and not self.path.endswith("/latest.json"):
            while not os.path.exists(os.path.join(root, "open-gate")):
                time.sleep(0.02)
        super().do_GET()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
