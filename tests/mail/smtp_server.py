#!/usr/bin/python3
"""A mail server on the loopback address for the tests, with Debian's aiosmtpd.

Usage: smtp_server.py FOLDER [--user U --password P]
Prints "port N" once it listens. Every message it takes is read back with Python's own e-mail
parser and kept as FOLDER/NNNN.json (envelope sender and recipients, the head's From, To and
Subject decoded, the text) with its attachments beside it (NNNN-1.pdf, ...). Recipients whose
address starts with "abgelehnt" are refused for good (550), those starting with "spaeter" for now
(451). With --user, a login is required and checked.
"""
import argparse
import asyncio
import email
import json
import os
import socket
import time
from email import policy

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("abgelehnt"):
            return f"550 5.1.1 <{address}>: Recipient address rejected: User unknown"
        if address.startswith("spaeter"):
            return f"451 4.7.1 <{address}>: Please try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        stem = os.path.join(self.folder, f"{self.count:04d}")
        message = email.message_from_bytes(envelope.content, policy=policy.default)
        text, attachments = "", []
        for part in message.walk():
            if part.is_multipart():
                continue
            if part.get_content_disposition() == "attachment":
                name = f"{stem}-{len(attachments) + 1}.pdf"
                with open(name, "wb") as f:
                    f.write(part.get_content())
                attachments.append({"file": name, "filename": part.get_filename(), "type": part.get_content_type()})
            elif part.get_content_type() == "text/plain":
                text = part.get_content()
        record = {"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos, "from": str(message["From"]),
                  "to": str(message["To"]), "subject": str(message["Subject"]), "text": text,
                  "attachments": attachments, "headers": list(message.keys()),
                  "login": getattr(session, "login_data", None) and session.login_data.login.decode()}
        with open(stem + ".json.neu", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.rename(stem + ".json.neu", stem + ".json")
        return "250 Message accepted"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("--user")
    ap.add_argument("--password")
    args = ap.parse_args()
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]

    def check(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user and \
            auth_data.password.decode() == args.password
        return AuthResult(success=ok, handled=False)

    kwargs = {}
    if args.user:
        kwargs = {"authenticator": check, "auth_required": True, "auth_require_tls": False}
    controller = Controller(Handler(args.folder), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print(f"port {port}", flush=True)
    try:
        while True:
            time.sleep(1)
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
