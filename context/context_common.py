"""What the context generator's reading and writing halves share: the error for data that cannot
be used, the check of an object's members, and the byte-wise order of texts."""


class DataError(Exception):
    pass


def check_keys(where, value, allowed, required=()):
    if not isinstance(value, dict):
        raise DataError(f"{where}: expected an object")
    for key in value:
        if key not in allowed:
            raise DataError(f"{where}: unknown member {key!r}")
    for key in required:
        if key not in value:
            raise DataError(f"{where}: missing member {key!r}")


def byte_order(texts):
    return sorted(texts, key=lambda text: text.encode("utf-8"))
