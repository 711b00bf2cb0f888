#!/usr/bin/env python3
"""Writes the construction code of the application context.

Reads the configuration, the grant list and the permission manifests (JSON files), derives the
grant table from the grant list and the manifests, and writes one C++ file whose function builds
the whole context in straight lines: every text, every map insertion and every parse of a
compiled-in value written out in the order the context is built. The running program never
derives anything.

With --figures, the build fails when the derived tables differ from the figures in that file.
With --set PATH=VALUE, one value of the data is replaced first (test builds of broken data).
"""

import argparse
import base64
import json
import re
import sys
from pathlib import Path

from construction_code import write_context
from context_common import DataError, byte_order, check_keys


# ---------------------------------------------------------------------------------------------
# Reading the data

def load_json(path):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, json.JSONDecodeError) as error:
        raise DataError(f"{path}: {error}")


def substitute(value, variables):
    """Replaces ${NAME} in every text of `value` by the build setting NAME."""
    if isinstance(value, str):
        def replace(match):
            name = match.group(1)
            if name not in variables:
                raise DataError(f"unknown build setting ${{{name}}} in {value!r}")
            return variables[name]
        return re.sub(r"\$\{([A-Z0-9_]+)\}", replace, value)
    if isinstance(value, list):
        return [substitute(item, variables) for item in value]
    if isinstance(value, dict):
        return {key: substitute(item, variables) for key, item in value.items()}
    return value


def apply_setting(documents, assignment):
    """--set config.build.frontEndUrl=https://x/ : replaces one text of the data."""
    path, sep, text = assignment.partition("=")
    if not sep:
        raise DataError(f"--set {assignment!r}: expected PATH=VALUE")
    parts = path.split(".")
    node = documents
    for depth, part in enumerate(parts):
        last = depth == len(parts) - 1
        if isinstance(node, list):
            index = int(part)
            if last:
                node[index] = text
            else:
                node = node[index]
        elif isinstance(node, dict) and part in node:
            if last:
                node[part] = text
            else:
                node = node[part]
        else:
            raise DataError(f"--set {path}: no such value")


def check_pubkey(text):
    """The Base64 text of a minisign public-key file: a comment line (any text) and the key line, the
    Base64 text of 42 bytes naming an algorithm that the update verifier reads."""
    if not text:
        raise DataError("the updater public key (QUILLORA_UPDATER_PUBKEY) is empty")
    try:
        lines = base64.b64decode(text, validate=True).decode("utf-8").split("\n")
        key = base64.b64decode(lines[1].removesuffix("\r"), validate=True)
    except Exception:
        raise DataError("the updater public key is not the Base64 text of a minisign public-key file")
    if len(key) != 42 or key[:2] not in (b"Ed", b"ED", b"SL"):
        raise DataError("the updater public key is not the Base64 text of a minisign public-key file")


# ---------------------------------------------------------------------------------------------
# Manifests

def read_manifests(directory):
    manifests = {}
    for path in sorted(Path(directory).glob("*.json")):
        data = load_json(path)
        check_keys(path, data, ("key", "commands", "default", "scoped"), ("key", "commands", "default"))
        key = data["key"]
        if key in manifests:
            raise DataError(f"{path}: manifest {key!r} given twice")
        commands = data["commands"]
        if len(set(commands)) != len(commands):
            raise DataError(f"{path}: a command is listed twice")
        entries = {}
        for command in commands:
            if "-" in command or not command:
                raise DataError(f"{path}: command {command!r} must be a non-empty snake_case name")
            name = command.replace("_", "-")
            entries["allow-" + name] = {"allow": [command], "deny": [], "scope_allow": None}
            entries["deny-" + name] = {"allow": [], "deny": [command], "scope_allow": None}
        for scoped in data.get("scoped", []):
            check_keys(f"{path}: scoped entry", scoped, ("identifier", "allow"), ("identifier", "allow"))
            if scoped["identifier"] in entries:
                raise DataError(f"{path}: entry {scoped['identifier']!r} given twice")
            entries[scoped["identifier"]] = {"allow": [], "deny": [], "scope_allow": scoped["allow"]}
        manifests[key] = {"commands": commands, "entries": entries, "default": data["default"]}
    for key, manifest in manifests.items():
        for member in manifest["default"]:
            resolve_set_member(manifests, key, member)
    return manifests


def resolve_set_member(manifests, manifest_key, member):
    """A set member: an entry of the same manifest, or "<manifest>:<set>" of another."""
    if ":" not in member:
        if member not in manifests[manifest_key]["entries"]:
            raise DataError(f"manifest {manifest_key!r}: default set names unknown entry {member!r}")
        return ("entry", manifest_key, member)
    return resolve_reference(manifests, member)


def resolve_reference(manifests, reference):
    """"core:window:allow-close" or "core:default": a manifest key, a colon and an identifier."""
    manifest_key, sep, identifier = reference.rpartition(":")
    if not sep or manifest_key not in manifests:
        raise DataError(f"permission {reference!r} names no manifest")
    if identifier == "default":
        return ("set", manifest_key, identifier)
    if identifier not in manifests[manifest_key]["entries"]:
        raise DataError(f"permission {reference!r}: manifest {manifest_key!r} has no entry {identifier!r}")
    return ("entry", manifest_key, identifier)


def expand(manifests, resolved, seen=()):
    """Every entry a resolved reference stands for, sets expanded recursively, in order."""
    kind, manifest_key, identifier = resolved
    if kind == "entry":
        return [(manifest_key, identifier)]
    if (manifest_key, identifier) in seen:
        raise DataError(f"set {manifest_key}:{identifier} includes itself")
    result = []
    for member in manifests[manifest_key]["default"]:
        result += expand(manifests, resolve_set_member(manifests, manifest_key, member),
                         seen + ((manifest_key, identifier),))
    return result


# ---------------------------------------------------------------------------------------------
# Deriving the grant table from the grant list

def group_of(manifest_key):
    return manifest_key[len("core:"):] if manifest_key.startswith("core:") else manifest_key


def derive_grants(manifests, grants):
    """The grant table of the grant list: each listed permission expanded (sets recursively); each
    command it allows becomes "plugin:<group>|<command>"; each key gets one grant per caller, local
    first, then the remote patterns in order; a scope given with a permission becomes a command
    scope numbered from 1, carried by every grant of the commands that permission allows. Scope
    values of an entry without commands apply to its whole group."""
    check_keys("grant list", grants, ("windows", "webviews", "local", "remote", "permissions"),
               ("windows", "webviews", "local", "remote", "permissions"))
    callers = ([None] if grants["local"] else []) + list(grants["remote"])
    keys = {}          # key -> scope number or None
    denied = {}
    scopes = []        # allow lists, numbered from 1
    global_scopes = {}
    core_keys = set()
    for permission in grants["permissions"]:
        scope = None
        if isinstance(permission, dict):
            check_keys("grant list permission", permission, ("identifier", "allow", "deny"), ("identifier",))
            reference = permission["identifier"]
            scope = (permission.get("allow", []), permission.get("deny", []))
        else:
            reference = permission
        entries = expand(manifests, resolve_reference(manifests, reference))
        allowed_here = []
        for manifest_key, identifier in entries:
            entry = manifests[manifest_key]["entries"][identifier]
            group = group_of(manifest_key)
            for command in entry["allow"]:
                allowed_here.append(f"plugin:{group}|{command}")
            for command in entry["deny"]:
                denied.setdefault(f"plugin:{group}|{command}", None)
            if entry["scope_allow"] is not None and not entry["allow"] and not entry["deny"]:
                allow, deny = global_scopes.setdefault(group, ([], []))
                allow += entry["scope_allow"]
        number = None
        if scope is not None:
            if not allowed_here:
                raise DataError(f"permission {reference!r} carries a scope but allows no command")
            scopes.append(scope)
            number = len(scopes)
        for key in allowed_here:
            if key in keys:
                raise DataError(f"command {key!r} is granted twice")
            keys[key] = number
            if reference == "core:default":
                core_keys.add(key)
    table = {key: [(caller, grants["windows"], grants["webviews"], keys[key]) for caller in callers]
             for key in byte_order(keys)}
    denied_table = {key: [(caller, grants["windows"], grants["webviews"], None) for caller in callers]
                    for key in byte_order(denied)}
    return {"allowed": table, "denied": denied_table, "scopes": scopes, "global_scopes": global_scopes,
            "core_keys": len(core_keys)}


def check_figures(figures, manifests, derived):
    grants = [grant for key_grants in derived["allowed"].values() for grant in key_grants]
    actual = {
        "manifests": len(manifests),
        "entries": sum(len(manifest["entries"]) for manifest in manifests.values()),
        "commands": sum(len(manifest["commands"]) for manifest in manifests.values()),
        "keys": len(derived["allowed"]),
        "core_keys": derived["core_keys"],
        "grants": len(grants),
        "url_patterns": sum(1 for grant in grants if grant[0] is not None),
        "globs": sum(len(grant[1]) + len(grant[2]) for grant in grants),
        "command_scopes": len(derived["scopes"]),
    }
    wrong = [f"{name}: {actual.get(name)} instead of {expected}" for name, expected in figures.items()
             if actual.get(name) != expected]
    if derived["denied"]:
        wrong.append(f"denied commands: {len(derived['denied'])} instead of 0")
    if derived["global_scopes"]:
        wrong.append(f"global scopes: {len(derived['global_scopes'])} instead of 0")
    if wrong:
        raise DataError("the tables differ from the expected figures:\n  " + "\n  ".join(wrong))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--config", required=True)
    parser.add_argument("--grants", required=True)
    parser.add_argument("--manifests", required=True, help="directory of manifest files")
    parser.add_argument("--output", required=True)
    parser.add_argument("--function", default="build_application_context")
    parser.add_argument("--namespace", default="quillora::context")
    parser.add_argument("--figures", help="fail unless the tables have these figures")
    parser.add_argument("--setting", action="append", default=[], metavar="NAME=VALUE",
                        help="a build setting written into the data as ${NAME}")
    parser.add_argument("--set", action="append", default=[], dest="overrides", metavar="PATH=VALUE")
    arguments = parser.parse_args()
    try:
        variables = {}
        for setting in arguments.setting:
            name, sep, value = setting.partition("=")
            if not sep:
                raise DataError(f"--setting {setting!r}: expected NAME=VALUE")
            variables[name] = value
        if "QUILLORA_UPDATER_PUBKEY" in variables:
            check_pubkey(variables["QUILLORA_UPDATER_PUBKEY"])
        documents = {
            "config": substitute(load_json(arguments.config), variables),
            "grants": substitute(load_json(arguments.grants), variables),
        }
        for assignment in arguments.overrides:
            apply_setting(documents, assignment)
        manifests = read_manifests(arguments.manifests)
        derived = derive_grants(manifests, documents["grants"])
        if arguments.figures:
            check_figures(load_json(arguments.figures), manifests, derived)
        code = write_context(documents["config"], manifests, derived, arguments.function, arguments.namespace)
    except DataError as error:
        print(f"generate_context.py: {error}", file=sys.stderr)
        return 1
    output = Path(arguments.output)
    if not output.exists() or output.read_text(encoding="utf-8") != code:
        output.write_text(code, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
