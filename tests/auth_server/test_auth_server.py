"""The local auth server against clients that misbehave, and what it keeps in its database file."""

import base64
import http.client
import json
import os
import shutil
import socket
import sqlite3
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SERVER = Path(__file__).resolve().parents[2] / "tools" / "auth_server" / "auth_server.py"
KEY = "sb_publishable_servertestkey0123456789abcd"
PASSWORD = "password123"


class RunningServer:
    """The server as a child process, stopped by closing its standard input."""

    def __init__(self, database, request_timeout=0.5):
        self.process = subprocess.Popen(
            [sys.executable, str(SERVER), "--quiet", "--publishable-key", KEY, "--database", str(database),
             "--request-timeout", str(request_timeout)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        address = self.process.stdout.readline().strip()
        if not address.startswith("http://127.0.0.1:"):
            self.stop()
            raise RuntimeError("the server did not start: %r" % address)
        self.port = int(address.rsplit(":", 1)[1])

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.process.stdout.close()

    def request(self, method, path, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            raw = body if isinstance(body, bytes) else json.dumps(body).encode() if body is not None else None
            connection.request(method, path, body=raw, headers={"apikey": KEY, "Content-Type": "application/json"})
            answer = connection.getresponse()
            payload = answer.read()
            return answer.status, json.loads(payload) if payload else None
        finally:
            connection.close()

    def sign_up(self, email):
        status, session = self.request("POST", "/auth/v1/signup", {"email": email, "password": PASSWORD})
        assert status == 200, session
        return session

    def refresh(self, refresh_token):
        return self.request("POST", "/auth/v1/token?grant_type=refresh_token", {"refresh_token": refresh_token})


def claims_of(access_token):
    payload = access_token.split(".")[1]
    return json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))


class ServerTestCase(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder)
        self.database = self.folder / "auth.sqlite3"

    def start(self, **options):
        server = RunningServer(self.database, **options)
        self.addCleanup(server.stop)
        return server

    def assertNotKept(self, token):
        self.assertFalse(token.encode() in self.database.read_bytes(), "the token is in the database as it is")


class BadClients(ServerTestCase):
    def test_a_deeply_nested_body_is_refused_and_the_server_stays_up(self):
        server = self.start()
        status, error = server.request("POST", "/auth/v1/signup", b"[" * 100_000)
        self.assertEqual((status, error["error_code"]), (400, "bad_json"))
        self.assertIn("access_token", server.sign_up("after@example.co"))

    def test_a_half_sent_request_is_closed_after_the_time_out_and_others_are_served(self):
        cases = {
            "request line": b"POST /auth/v1/token?grant_type=password HTTP/1.1\r\nHost: 127.0.0.1\r\n",
            "body": b"POST /auth/v1/signup HTTP/1.1\r\napikey: " + KEY.encode()
                    + b"\r\nContent-Length: 200\r\n\r\n{\"email\":",
        }
        server = self.start(request_timeout=0.3)
        for name, sent in cases.items():
            with self.subTest(name), socket.create_connection(("127.0.0.1", server.port)) as client:
                client.sendall(sent)
                client.settimeout(30)  # only bounds a server that never lets go
                self.assertEqual(client.recv(4096), b"")
        self.assertIn("access_token", server.sign_up("patient@example.co"))


class Database(ServerTestCase):
    def test_the_database_file_is_readable_by_its_owner_only(self):
        cases = {"new": None, "existing and open to all": 0o644}
        for name, mode in cases.items():
            with self.subTest(name):
                self.database.unlink(missing_ok=True)
                if mode is not None:
                    sqlite3.connect(self.database).close()
                    os.chmod(self.database, mode)
                server = RunningServer(self.database)
                try:
                    server.sign_up("%s@example.co" % len(name))
                finally:
                    server.stop()
                self.assertEqual(stat.S_IMODE(self.database.stat().st_mode), 0o600)

    def test_refresh_tokens_are_kept_as_digests_and_still_refresh(self):
        server = self.start()
        session = server.sign_up("digest@example.co")
        status, refreshed = server.refresh(session["refresh_token"])
        self.assertEqual(status, 200)
        self.assertNotKept(session["refresh_token"])
        self.assertNotKept(refreshed["refresh_token"])
        status, error = server.refresh(session["refresh_token"])
        self.assertEqual((status, error["error_code"]), (400, "refresh_token_already_used"))

    def test_plain_refresh_tokens_of_an_earlier_database_are_hashed_at_start_and_still_refresh(self):
        plain = "an-earlier-plain-refresh-token"
        with sqlite3.connect(self.database) as db:
            db.executescript("""
                CREATE TABLE users (id TEXT PRIMARY KEY, email TEXT UNIQUE NOT NULL, password_hash TEXT NOT NULL,
                    confirmed_at INTEGER, created_at INTEGER NOT NULL);
                CREATE TABLE sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, created_at INTEGER NOT NULL,
                    ended INTEGER NOT NULL DEFAULT 0);
                CREATE TABLE refresh_tokens (token TEXT PRIMARY KEY, session_id TEXT NOT NULL,
                    used INTEGER NOT NULL DEFAULT 0);
                INSERT INTO users VALUES ('u1', 'earlier@example.co', 'scrypt$x', 1, 1);
                INSERT INTO sessions (id, user_id, created_at) VALUES ('s1', 'u1', 1);
            """)
            db.execute("INSERT INTO refresh_tokens (token, session_id) VALUES (?, 's1')", (plain,))
        db.close()
        server = self.start()
        self.assertNotKept(plain)
        status, refreshed = server.refresh(plain)
        self.assertEqual(status, 200, refreshed)
        self.assertEqual((refreshed["user"]["id"], claims_of(refreshed["access_token"])["session_id"]), ("u1", "s1"))

    def test_every_access_token_is_unique_even_within_one_second(self):
        server = self.start()
        session = server.sign_up("unique@example.co")
        tokens = [session["access_token"]]
        for _ in range(2):
            status, session = server.refresh(session["refresh_token"])
            self.assertEqual(status, 200)
            tokens.append(session["access_token"])
        self.assertEqual(len(set(tokens)), 3)
        self.assertEqual(len({claims_of(token)["jti"] for token in tokens}), 3)


if __name__ == "__main__":
    unittest.main()
