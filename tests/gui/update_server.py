#!/usr/bin/env python3
"""An update source on loopback for the web update tests.

Serves the files below the given folder with Python's http.server and prints
its port on the first line of stdout. Two path prefixes misbehave on purpose:
  /truncated/<file>  announces the whole length, sends half and closes;
  /stall/<file>      announces the whole length, sends half and then nothing.
"""
import http.server
import os
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def _faulty(self, prefix):
        name = self.path[len(prefix):].split("?")[0]
        path = os.path.join(self.directory, os.path.basename(name))
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        return body

    def do_GET(self):
        if self.path.startswith("/truncated/"):
            self._faulty("/truncated/")
            self.close_connection = True
            return
        if self.path.startswith("/stall/"):
            self._faulty("/stall/")
            threading.Event().wait(300)
            return
        super().do_GET()


def main():
    root = sys.argv[1]
    handler = lambda *args, **kwargs: Handler(*args, directory=root, **kwargs)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    # The test holds our stdin open: when it ends, even by a crash, so do we.
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
