"""The mining pool stand-in tells a stale share from one for a job it never sent."""

import json
import os
import socket
import unittest

from support import LOCALNET, LocalnetCase

PAYOUT = ("Z9UqnbAtSz71qe7jyTwSdgcPv4RHrz28MD6R5UeggZN68Q1uZodnZhDH33S2posM4zdeQnxKvzPo6XMEwFQy87yGUDdfuRK"
          ".desktop")


class PoolCase(LocalnetCase):
    def start_pool(self, *extra):
        pool = self.spawn([os.path.join(LOCALNET, "zarn-pool"), "--base-port", "0", "--algorithms", "0", *extra])
        ports = json.loads(pool.popen.stdout.readline())["ports"]
        return pool, ports["0"]

    def test_share_for_a_replaced_job_is_stale(self):
        """A share for a job of the burst, replaced by the jobs after it, is stale; a made-up job is not."""
        pool, port = self.start_pool("--job-burst", "4")
        connection = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.addCleanup(connection.close)
        lines = connection.makefile("rb")

        def send(message):
            connection.sendall(json.dumps(message).encode() + b"\n")

        def reply(request_id):
            while True:
                message = json.loads(lines.readline())
                if message.get("id") == request_id:
                    return message
                if message.get("method") == "mining.notify":
                    jobs.append(message["params"][0])

        jobs = []
        send({"id": 1, "method": "mining.subscribe", "params": []})
        reply(1)
        send({"id": 2, "method": "mining.authorize", "params": [PAYOUT, "x"]})
        self.assertTrue(reply(2)["result"])
        # The burst and the job after it come before any reply to a share.
        send({"id": 3, "method": "mining.submit", "params": [PAYOUT, "no-such-job", "00000000", "00000000",
                                                               "00000000"]})
        self.assertEqual(reply(3)["error"][1], "Job not found")
        self.assertGreater(len(jobs), 5)
        send({"id": 4, "method": "mining.submit", "params": [PAYOUT, jobs[0], "00000000", "00000000", "00000000"]})
        self.assertEqual(reply(4)["error"][1], "Job not found")

        shares = []
        while len(shares) < 2:
            entry = json.loads(pool.popen.stderr.readline())
            if entry["event"] == "share":
                shares.append(entry)
        self.assertEqual([(s["accepted"], s["reason"], s["stale"]) for s in shares],
                         [(False, "Job not found", False), (False, "Job not found", True)])


if __name__ == "__main__":
    unittest.main()
