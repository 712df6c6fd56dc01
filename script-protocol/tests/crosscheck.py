#!/usr/bin/env python3
"""Writes random automation steps and request lines, with what a correct codec makes of them.

Every case is an object with "line" (the text, base64 of its UTF-8 bytes) and either "expect" (the
step's encoding in Python's own sorted compact JSON), with "token" when the line is a whole request,
or "hostile" (what is wrong with it) with an optional "message" the decoder must give. The verb
table below is written out on its own from the protocol's verb list, so that the codec's table is
checked against it rather than against itself.
"""

import argparse
import base64
import json
import random
import string
from fractions import Fraction

# (verb, [(field, type, need)]) in declaration order; need is "req", a default value, or None for
# absent. Types ending in "?" are optional.
VERBS = [
    ("id_catalog", []),
    ("id_mounted", []),
    ("wait_for", [("id", "text", "req"), ("timeout_secs", "number?", None)]),
    ("wait_idle", []),
    ("memory_usage", [("fail_if_above", "memsize?", None)]),
    ("memory_watch", [("interval_ms", "u64", "req")]),
    ("scroll_to", [("id", "text", "req"), ("edge", "text?", None), ("x", "number?", None), ("y", "number?", None)]),
    ("tap", [("id", "text", "req"), ("if_present", "flag", False), ("repeat", "u32?", None), ("at", "point?", None),
             ("modifiers", "texts", [])]),
    ("key", [("key", "text", "req"), ("id", "text?", None), ("modifiers", "texts", []), ("phase", "text?", None)]),
    ("press", [("id", "text", "req"), ("at", "point?", None), ("release", "flag", False)]),
    ("long_press", [("id", "text", "req"), ("at", "point?", None)]),
    ("double_tap", [("id", "text", "req"), ("at", "point?", None)]),
    ("touches", [("id", "text", "req"), ("points", "points", "req"), ("phase", "text?", None)]),
    ("pointer", [("kind", "text", "req")]),
    ("drop", [("id", "text", "req"), ("files", "texts", []), ("text", "text?", None), ("at", "point?", None),
              ("phase", "text?", None)]),
    ("drag", [("id", "text", "req"), ("from", "point", "req"), ("to", "point", "req"), ("steps", "u32?", None),
              ("modifiers", "texts", []), ("velocity", "point?", None)]),
    ("hover", [("id", "text", "req"), ("at", "point?", None), ("leave", "flag", False)]),
    ("pan", [("id", "text", "req"), ("by", "point", "req"), ("steps", "u32?", None)]),
    ("pinch", [("id", "text", "req"), ("scale", "number", "req"), ("steps", "u32?", None)]),
    ("rotate", [("id", "text", "req"), ("rotation", "number", "req"), ("steps", "u32?", None)]),
    ("submit", [("id", "text", "req")]),
    ("input", [("id", "text", "req"), ("text", "text?", None), ("key", "text?", None), ("args", "args?", None)]),
    ("set_value", [("id", "text", "req"), ("value", "number", "req")]),
    ("toggle", [("id", "text", "req"), ("value", "flag?", None)]),
    ("activate", [("id", "text", "req"), ("index", "usize", "req")]),
    ("select", [("id", "text", "req"), ("index", "i64", "req"), ("if_present", "flag", False)]),
    ("reorder", [("id", "text", "req"), ("from", "usize", "req"), ("to", "usize", "req")]),
    ("undo", []),
    ("redo", []),
    ("expand", [("id", "text", "req"), ("row", "text", "req"), ("expanded", "flag", True)]),
    ("tree_move", [("id", "text", "req"), ("row", "text", "req"), ("parent", "text?", None),
                   ("index", "usize?", None)]),
    ("delete_row", [("id", "text", "req"), ("row", "usize", "req")]),
    ("swipe_row", [("id", "text", "req"), ("row", "usize", "req"), ("edge", "text?", None), ("action", "usize", 0),
                   ("label", "text?", None), ("key", "text?", None)]),
    ("web_eval", [("id", "text", "req"), ("script", "text", "req"), ("contains", "text?", None),
                  ("text", "text?", None), ("timeout_secs", "number?", None)]),
    ("context_menu", [("id", "text", "req"), ("if_present", "flag", False), ("item_id", "text?", None),
                      ("item", "text?", None), ("key", "text?", None), ("path", "texts?", None)]),
    ("menu", [("id", "text?", None), ("item", "text?", None), ("key", "text?", None), ("path", "texts?", None)]),
    ("toolbar", [("item", "text", "req"), ("text", "text?", None), ("key", "text?", None), ("args", "args?", None),
                 ("on", "flag?", None), ("index", "usize?", None), ("submit", "flag", False)]),
    ("assert_visible", [("id", "text", "req")]),
    ("assert_missing", [("id", "text", "req")]),
    ("assert_hidden", [("id", "text", "req")]),
    ("assert_text", [("id", "text", "req"), ("text", "text?", None), ("key", "text?", None), ("args", "args?", None),
                     ("timeout_secs", "number?", None)]),
    ("assert_value", [("id", "text", "req"), ("value", "json", "req")]),
    ("assert_frame", [("id", "text", "req"), ("width", "number?", None), ("height", "number?", None),
                      ("x", "number?", None), ("y", "number?", None), ("relative_to", "text?", None),
                      ("tolerance", "number?", None)]),
    ("assert_displayed", [("id", "text", "req"), ("opacity", "number?", None), ("tx", "number?", None),
                          ("ty", "number?", None), ("width", "number?", None), ("height", "number?", None),
                          ("background", "text?", None), ("tolerance", "number?", None)]),
    ("sample_pixel", [("id", "text", "req"), ("x", "number", "req"), ("y", "number", "req"),
                      ("color", "text", "req"), ("tolerance", "u8?", None)]),
    ("assert_opened_url", [("url", "text", "req")]),
    ("assert_announced", [("text", "text", "req")]),
    ("assert_native", [("id", "text", "req"), ("text", "text?", None), ("number", "number?", None),
                       ("checked", "flag?", None), ("enabled", "flag?", None), ("visible", "flag?", None)]),
    ("assert_no_placeholders", [("allow", "texts", [])]),
    ("close_window", [("window", "text?", None)]),
    ("screenshot", [("name", "text", "req"), ("timeout_secs", "number?", None), ("window", "text?", None),
                    ("in_process", "flag", True)]),
    ("pause", [("secs", "number", "req")]),
    ("deep_link", [("url", "text", "req")]),
    ("open_url", [("url", "text", "req")]),
    ("navigate", [("route", "text", "req")]),
    ("nav_back", [("native", "flag", False)]),
    ("assert_route", [("route", "text", "req")]),
    ("dialog_mode", [("mode", "mode", "req")]),
    ("assert_not_presented", []),
    ("assert_presented", [("title", "text?", None)]),
    ("respond", [("button", "i64?", None), ("text", "text?", None), ("path", "text?", None),
                 ("dismiss", "flag", False)]),
    ("a11y_audit", [("id", "text?", None)]),
    ("tests", []),
    ("run_tests", [("filter", "texts", []), ("shots", "shots", "on-failure"), ("timeout_secs", "number?", None),
                   ("case_timeout_secs", "number?", None)]),
    ("focus", [("id", "text", "req"), ("focused", "flag?", None)]),
    ("assert_focused", [("id", "text", "req"), ("focused", "flag?", None)]),
    ("expect_exit", [("within", "number?", None)]),
    ("size_class", [("width", "text", "req"), ("height", "text?", None)]),
    ("resize", [("width", "number?", None), ("height", "number?", None), ("restore", "flag", False)]),
]

# Members the encoder leaves out: flags written only when true, an optional written only when given.
WRITTEN_WHEN_TRUE = {("select", "if_present"), ("nav_back", "native")}
WRITTEN_WHEN_PRESENT = {("screenshot", "timeout_secs")}

INT_RANGES = {"u8": (0, 255), "u32": (0, 2**32 - 1), "u64": (0, 2**64 - 1), "usize": (0, 2**64 - 1),
              "i64": (-(2**63), 2**63 - 1)}
MODES = ["native", "scripted"]
SHOTS = ["never", "on-failure", "always"]
UNITS = {"": 1, "b": 1, "k": 10**3, "kb": 10**3, "m": 10**6, "mb": 10**6, "g": 10**9, "gb": 10**9, "t": 10**12,
         "tb": 10**12, "kib": 2**10, "mib": 2**20, "gib": 2**30, "tib": 2**40}
WHITE = [" ", "\t", "\u00a0", "\u2003", "\u3000", "\n"]

R = random.Random()


def text():
    pools = [string.ascii_letters + string.digits + "_-:.", "\"\\/\b\f\n\r\t\x01\x1f\x7f ",
             "éß中文😀\u2028\u00a0", "%:"]
    n = R.choice([0, 1, 3, 8, 20])
    return "".join(R.choice(R.choice(pools)) for _ in range(n))


def number_value():
    kind = R.random()
    if kind < 0.25:
        return R.choice([0.0, -0.0, 0.5, 1.5, 2.0, -3.25, 1e15, 1e16, 1e-4, 1e-5, 1e300, -1e-300, 5e-324,
                         1.7976931348623157e308, 123456.789, 0.1, 1 / 3])
    if kind < 0.45:
        return R.randint(-(2**63), 2**64 - 1)  # an integer, read as the nearest float
    if kind < 0.6:
        return float(R.randint(-10**6, 10**6))
    mantissa = R.uniform(-10, 10)
    return mantissa * 10.0 ** R.randint(-30, 30)


def number_literal(value):
    """JSON text of a number in one of the spellings a client may use."""
    if isinstance(value, int):
        return str(value)
    forms = [repr(value), "%.17g" % value, "%.17e" % value, "%.20E" % value]
    literal = R.choice(forms)
    if "inf" in literal or "nan" in literal:
        return repr(value)
    if "." not in literal and "e" not in literal.lower():
        literal += ".0"
    return literal


def random_json(depth=0):
    choices = ["null", "bool", "int", "neg", "float", "text"]
    if depth < 3:
        choices += ["array", "object"]
    kind = R.choice(choices)
    if kind == "null":
        return None
    if kind == "bool":
        return R.random() < 0.5
    if kind == "int":
        return R.randint(0, 2**64 - 1)
    if kind == "neg":
        return R.randint(-(2**63), -1)
    if kind == "float":
        return float(number_value())
    if kind == "text":
        return text()
    if kind == "array":
        return [random_json(depth + 1) for _ in range(R.randint(0, 3))]
    return {text(): random_json(depth + 1) for _ in range(R.randint(0, 3))}


class Raw:
    """A JSON value whose text is written as given (number spellings)."""

    def __init__(self, literal):
        self.literal = literal


def memory_size():
    """(input value, byte count) of a valid memory size."""
    if R.random() < 0.3:
        n = R.choice([0, 1, 1024, 2**64 - 1, R.randint(0, 2**64 - 1)])
        return n, n
    while True:
        unit = R.choice(list(UNITS))
        spelled = "".join(c.upper() if R.random() < 0.5 else c for c in unit)
        whole = str(R.randint(0, 10**R.randint(1, 8)))
        if R.random() < 0.4:
            whole = "0" * R.randint(0, 2) + whole
        fraction = "".join(R.choice(string.digits) for _ in range(R.randint(0, 4))) if R.random() < 0.5 else ""
        number = Fraction(int(whole)) + (Fraction(int(fraction), 10 ** len(fraction)) if fraction else 0)
        total = number * UNITS[unit]
        if total.denominator != 1 or total >= 2**64:
            continue
        literal = whole + ("." + fraction if fraction else "")
        gap = R.choice(["", "", " ", "\t"])
        return (R.choice(["", " ", "\u3000"]) + literal + gap + spelled + R.choice(["", " ", "\u00a0"]),
                int(total))


def value_of(kind):
    """(input value, expected encoding) of a random valid value of `kind` (not optional)."""
    if kind == "text":
        t = text()
        return t, t
    if kind == "flag":
        b = R.random() < 0.5
        return b, b
    if kind == "number":
        v = number_value()
        return Raw(number_literal(v)), float(v)
    if kind in INT_RANGES:
        low, high = INT_RANGES[kind]
        n = R.choice([low, high, R.randint(low, high), R.randint(max(low, -5), min(high, 300))])
        return n, n
    if kind == "point":
        x, ex = value_of("number")
        y, ey = value_of("number")
        return [x, y], [ex, ey]
    if kind == "points":
        pts = [value_of("point") for _ in range(R.randint(0, 3))]
        return [p[0] for p in pts], [p[1] for p in pts]
    if kind == "texts":
        ts = [text() for _ in range(R.randint(0, 3))]
        return ts, ts
    if kind == "args":
        a = {text(): random_json(1) for _ in range(R.randint(0, 4))}
        return a, a
    if kind == "json":
        j = random_json()
        return j, j
    if kind in ("mode", "shots"):
        name = R.choice(MODES if kind == "mode" else SHOTS)
        form = R.random()
        if form < 0.6:
            return name, name
        return {name: None if form < 0.8 else {}}, name
    if kind == "memsize":
        return memory_size()
    raise ValueError(kind)


def write(value, comma, colon, ascii_only):
    """JSON text of `value`, with Raw literals written as they are."""
    if isinstance(value, Raw):
        return value.literal
    if isinstance(value, list):
        return "[" + comma.join(write(v, comma, colon, ascii_only) for v in value) + "]"
    if isinstance(value, dict):
        items = list(value.items())
        return "{" + comma.join(json.dumps(k, ensure_ascii=ascii_only) + colon + write(v, comma, colon, ascii_only)
                                for k, v in items) + "}"
    return json.dumps(value, ensure_ascii=ascii_only)


def canonical(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def valid_step():
    verb, fields = R.choice(VERBS)
    expected = {"op": verb}
    given = {}
    for name, kind, need in fields:
        optional = kind.endswith("?")
        base = kind.rstrip("?")
        choice = R.random()
        if need == "req" or choice < 0.5:
            if optional and R.random() < 0.3:
                given[name] = None
                value = None
            else:
                given[name], value = value_of(base)
        else:
            value = need  # left out: the default, or absent
        if (verb, name) in WRITTEN_WHEN_TRUE and not value:
            continue
        if (verb, name) in WRITTEN_WHEN_PRESENT and value is None:
            continue
        expected[name] = value

    if R.random() < 0.25:
        # The positional form: the verb, then the fields in declaration order, stopping after any field
        # that may be left out.
        elements = [verb]
        given_at = [i for i, f in enumerate(fields) if f[0] in given]
        stop = R.randint(given_at[-1] + 1 if given_at else 0, len(fields))
        for index, (name, kind, need) in enumerate(fields):
            if need != "req" and index >= stop:
                break
            if name in given:
                elements.append(given[name])
            elif kind.endswith("?"):
                elements.append(None)
            else:
                # A defaulted field given explicitly, so that later fields can follow it.
                elements.append(need)
        step = elements
    else:
        members = [("op", verb)] + list(given.items())
        for _ in range(R.choice([0, 0, 1, 2])):
            extra = R.choice(["extra", "ID", "Op", "label", "op_", text() or "e"])
            if extra in given or extra == "op" or extra in [f[0] for f in fields]:
                continue
            members.append((extra, random_json()))
        R.shuffle(members)
        step = dict(members)
    return verb, step, canonical(expected)


def separators():
    return R.choice([",", ", ", " ,\t"]), R.choice([":", ": ", " :\n"])


def valid_case():
    verb, step, expected = valid_step()
    comma, colon = separators()
    ascii_only = R.random() < 0.3
    text_of_step = write(step, comma, colon, ascii_only)
    case = {"verb": verb, "expect": expected}
    if R.random() < 0.4:
        token = text()
        if R.random() < 0.5:
            members = [("token", token), ("step", Raw(text_of_step))]
            if R.random() < 0.5:
                members.append(("other", random_json()))
            R.shuffle(members)
            line = "{" + comma.join(json.dumps(k) + colon + write(v, comma, colon, ascii_only) for k, v in members) + "}"
        else:
            line = "[" + json.dumps(token, ensure_ascii=ascii_only) + comma + text_of_step + "]"
        case["token"] = token
    else:
        line = text_of_step
    case["line"] = R.choice(["", " ", "\t"]) + line + R.choice(["", "\n", "\r\n", " "])
    return case


def hostile_case():
    verb, step, _ = valid_step()
    fields = dict(VERBS)[verb]
    kind = R.choice(["duplicate", "deep", "truncate", "wrong_type", "missing", "unknown_verb", "bad_byte"])
    case = {"hostile": kind}
    if kind == "duplicate" and isinstance(step, dict) and len(step) > 1:
        body = write(step, ",", ":", False)
        name = R.choice([k for k in step if k == "op" or k in [f[0] for f in fields]])
        again = write(step[name], ",", ":", False)
        case["line"] = body[:-1] + "," + json.dumps(name) + ":" + again + "}"
        case["message"] = "duplicate field `%s`" % name
    elif kind == "deep":
        depth = 200
        case["line"] = '{"op":"assert_value","id":"x","value":' + "[" * depth + "]" * depth + "}"
        case["message"] = "recursion limit exceeded"
    elif kind == "wrong_type" and fields and isinstance(step, dict):
        candidates = [f for f in fields if f[1].rstrip("?") in ("text", "flag", "number")]
        if not candidates:
            return hostile_case()
        name, ftype, _ = R.choice(candidates)
        base = ftype.rstrip("?")
        wrong, description = R.choice({
            "text": [(5, "integer `5`"), (True, "boolean `true`"), ([], "sequence")],
            "flag": [("true", 'string "true"'), (1, "integer `1`"), ({}, "map")],
            "number": [("3", 'string "3"'), (False, "boolean `false`"), ([1], "sequence")],
        }[base])
        if not ftype.endswith("?") and R.random() < 0.3:
            wrong, description = None, "null"
        step = dict(step)
        step[name] = wrong
        # Only this member is wrong, so the message names it whatever the order.
        case["line"] = write(step, ",", ":", False)
        case["message"] = "invalid type: %s, expected %s" % (
            description, {"text": "a string", "flag": "a boolean", "number": "f64"}[base])
    elif kind == "missing" and isinstance(step, dict):
        required = [f[0] for f in fields if f[2] == "req"]
        if not required:
            return hostile_case()
        name = required[0]
        step = {k: v for k, v in step.items() if k != name}
        case["line"] = write(step, ",", ":", False)
        case["message"] = "missing field `%s`" % name
    elif kind == "unknown_verb":
        name = R.choice([verb.upper(), verb + " ", " " + verb, verb.replace("_", "-"), verb + "s"])
        if name in dict(VERBS):
            return hostile_case()
        case["line"] = json.dumps({"op": name})
        case["message"] = "unknown variant `%s`, expected one of `id_catalog`, `id_mounted`" % name
    elif kind == "bad_byte":
        body = write(step, ",", ":", False).encode()
        cut = R.randint(0, len(body))
        case["line_bytes"] = base64.b64encode(body[:cut] + R.choice([b"\xff", b"\xc3", b"\x00", b"\xed\xa0\x80"])
                                              + body[cut:]).decode()
        return case
    else:
        body = write(step, ",", ":", False)
        case["hostile"] = "truncate"
        case["line"] = body[:R.randint(0, len(body) - 1)]
    return case


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=2000)
    args = parser.parse_args()
    R.seed(args.seed)
    cases = []
    for _ in range(args.count):
        case = valid_case() if R.random() < 0.7 else hostile_case()
        if "line" in case:
            case["line_bytes"] = base64.b64encode(case.pop("line").encode()).decode()
        cases.append(case)
    print(json.dumps(cases))


if __name__ == "__main__":
    main()
