"""Prints every event and to-do of an iCalendar file as Python's icalendar parses it, one JSON
object a line."""
import json
import sys

import icalendar


def text(component, name):
    value = component.get(name)
    return value.to_ical().decode() if value is not None else ""


def main(path):
    with open(path, "rb") as file:
        calendar = icalendar.Calendar.from_ical(file.read())
    for component in calendar.walk():
        if component.name not in ("VEVENT", "VTODO"):
            continue
        print(json.dumps({
            "kind": component.name,
            "uid": str(component["uid"]),
            "summary": str(component["summary"]),
            "start": text(component, "dtstart"),
            "due": text(component, "due"),
            "rrule": text(component, "rrule"),
        }, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
