"""A small HTTPS server on loopback for the school image cache test.

Routes: /ok/<name> answers a PNG-like body naming <name>; /missing answers
404; /redirect/<host>/<name> answers 302 to https://<host>:<port>/ok/<name>.
Every requested path is appended to the log file. Prints the port it took.
"""
import http.server
import ssl
import sys

cert, key, log_path = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log_path, "a") as log:
            log.write(self.path + "\n")
        parts = self.path.strip("/").split("/")
        if parts[0] == "ok" and len(parts) == 2:
            body = b"\x89PNG\r\n\x1a\n" + parts[1].encode()
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif parts[0] == "redirect" and len(parts) == 3:
            port = self.server.server_address[1]
            self.send_response(302)
            self.send_header("Location", f"https://{parts[1]}:{port}/ok/{parts[2]}")
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
