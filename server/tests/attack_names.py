"""Attacks on the server's names side."""
import concurrent.futures
import urllib.parse

import live_test
from live_test import BoardCase, golden, variant

INVISIBLE = "the name has an invisible character"
STYLED = "the name has a character written another way (full-width or styled)"

# Names that would look blank or like someone else's on the board, and why each is refused.
IMPOSTORS = [
    ("Hangul filler", "\u3164", INVISIBLE),
    ("half-width Hangul fillers", "\uffa0" * 3, INVISIBLE),
    ("Hangul choseong and jungseong fillers", "\u115f\u1160", INVISIBLE),
    ("a lone no-break space", "\u00a0", "a name is needed"),
    ("only dots", "...", "the name needs a letter or a digit"),
    ("Cyrillic A before Latin nn", "\u0410nn", "the name mixes alphabets"),
    ("full-width Ann", "\uff21\uff4e\uff4e", STYLED),
    ("mathematical bold A", "\U0001d400nn", STYLED),
    ("variation selector after a letter", "Ann\ufe0f", INVISIBLE),
    ("Khmer inherent vowel after a letter", "Ann\u17b4", INVISIBLE),
]

# Names in one script each, or Japanese with Han and kana, as they are kept.
WELCOME = ["Ann", "Анна", "太郎", "Zoë", "Émile Núñez", "山田 はなこ", "김민준"]


def quoted(name):
    return urllib.parse.quote(name, safe="")


class Impostors(BoardCase):
    """Names that pass for blank or for another player's, sent with a real recording."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.board = cls.start("--rate-limit", str(live_test.FAST_LIMIT))

    def test_impostor_names_are_refused_and_names_in_any_one_script_kept(self):
        data = golden("game-over.rec")
        for label, name, reason in IMPOSTORS:
            with self.subTest(label):
                status, _, body = self.board.submit(data, quoted(name))
                self.assertEqual(status, 400, body)
                self.assertIn("name", body["error"])
                self.assertEqual(body["error"], reason)
        for n, name in enumerate(WELCOME):
            with self.subTest(name):
                status, _, body = self.board.submit(variant(data, 20 + n), quoted(name))
                self.assertEqual(status, 202, body)
                self.assertEqual(self.board.run(body["id"])["name"], name)

    def test_names_checked_on_many_connections_at_once(self):
        # The one spoof checker is shared by the server's threads: every answer must hold.
        data = golden("game-over.rec")
        cases = [(name, reason) for _, name, reason in IMPOSTORS] * 6

        def answer(case):
            status, _, body = self.board.submit(data, quoted(case[0]))
            return status, body["error"]

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            answers = list(pool.map(answer, cases, timeout=30))
        self.assertEqual(answers, [(400, reason) for _, reason in cases])


SQLITE = [Impostors]  # the cases run against SQLite
POSTGRESQL = []  # the cases run against PostgreSQL
