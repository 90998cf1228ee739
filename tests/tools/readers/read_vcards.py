"""Prints every card of a vCard file as Python's vobject parses it, one JSON object a line."""
import json
import sys

import vobject


def values(card, name):
    return [item.value for item in card.contents.get(name, [])]


def main(path):
    with open(path, encoding="utf-8", newline="") as file:
        text = file.read()
    for card in vobject.readComponents(text, validate=True):
        name = card.n.value
        print(json.dumps({
            "uid": card.uid.value,
            "fn": card.fn.value,
            "family": name.family,
            "given": name.given,
            "additional": name.additional,
            "bday": values(card, "bday"),
            "tel": values(card, "tel"),
            "adr": [address.value.street for address in card.contents.get("adr", [])],
            "note": values(card, "note"),
        }, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
