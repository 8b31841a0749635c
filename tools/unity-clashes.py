#!/usr/bin/env python3
"""Finds the names that would clash when a target's sources are compiled in batches (the unity build).

A batch is one translation unit, so every name a source keeps to itself (an anonymous namespace's or a static
function or constant, a type or macro of the .cpp) becomes visible to the sources after it. A name two sources
of one target share is a redefinition error at best, and at worst a silent change of which overload a call
picks. This reads the batch files a configured build compiles (<target>.dir/Unity/unity_*.cxx), lists each
source's own names with Universal Ctags, and reports every name that two sources of one target share, whatever
their batch: adding a file moves sources between batches.

  unity-clashes.py BUILD_DIR            report the clashes; exit 1 if there is one
  unity-clashes.py BUILD_DIR --propose  print the sources to keep out of the batches (one of each clashing pair)
"""
import collections
import glob
import json
import os
import re
import subprocess
import sys

# The tag kinds that name something at file level of a .cpp.
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# GoogleTest's macros, which Ctags reads as function definitions.
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"}
KINDS = {"function", "variable", "struct", "class", "union", "enum", "enumerator", "typedef", "macro", "alias"}


def batched_sources(build_dir):
    """{target: [source, ...]} in batch order, from the batch files the build wrote."""
    targets = collections.OrderedDict()
    # The build's compile commands name the batch files in use; files of an earlier file set may lie beside them.
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        units = sorted({c["file"] for c in json.load(f) if re.search(r"/Unity/unity_\d+_cxx\.cxx$", c["file"])})
    for unity in units:
        target = os.path.basename(os.path.dirname(os.path.dirname(unity)))[: -len(".dir")]
        number = int(re.search(r"unity_(\d+)_", os.path.basename(unity)).group(1))
        with open(unity) as f:
            sources = re.findall(r'#include "([^"]+)"', f.read())
        targets.setdefault(target, []).append((number, sources))
    return {t: [s for _, batch in sorted(b) for s in batch] for t, b in targets.items()}


def own_names(sources, namespaced=None):
    """{source: names} of the names each source defines that a batch neighbour would see: file-level and
    anonymous-namespace ones. One ctags run reads all the sources. When namespaced is a dict, it receives
    {source: {namespace: names}} of the names each source defines directly in a named namespace."""
    names = {source: set() for source in sources}
    out = subprocess.run(["ctags", "-f", "-", "--fields=+fKsZ", "--language-force=c++", "-L", "-"],
                         input="\n".join(sources), capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split("\t")
        name, source = parts[0], parts[1]
        fields = dict(p.split(":", 1) for p in parts[3:] if ":" in p)
        kind = next((p for p in parts[3:] if ":" not in p), "")
        if kind not in KINDS or name.startswith("__anon") or source not in names:
            continue
        scope_kind, _, scope = fields.get("scope", "").partition(":")
        path = scope.split("::") if scope else []
        if kind == "function" and (name in TEST_MACROS or "::" in name):
            continue  # a test macro read as a function, or a member defined out of its class
        if not path:
            file_local = "file" in fields or kind not in {"function", "variable"}
        elif scope_kind == "namespace":
            file_local = path[-1].startswith("__anon") or "file" in fields
            if not file_local and namespaced is not None and kind in {"function", "variable"}:
                namespaced.setdefault(source, {}).setdefault(scope, set()).add(name)
        elif scope_kind == "enum":
            file_local = all(p.startswith("__anon") for p in path[:-1])
        else:
            file_local = False  # a member of a type, or a name inside a function
        if file_local:
            names[source].add(name)
    return names


def header_names(root, namespaced=None):
    """The names the project's headers declare at namespace level: a source's own name equal to one of them hides
    it from the batch neighbours that call the header's (an ambiguous call, or a different overload picked). When
    namespaced is a dict, it receives {namespace: names} of the names declared in named namespaces."""
    headers = sorted(glob.glob(os.path.join(root, "*", "**", "*.h"), recursive=True))
    headers = [h for h in headers if "/build" not in os.path.relpath(h, root).split(os.sep)[0]]
    out = subprocess.run(["ctags", "-f", "-", "--fields=+KsZ", "--kinds-c++=+px", "--language-force=c++", "-L", "-"],
                         input="\n".join(headers), capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split("\t")
        fields = dict(p.split(":", 1) for p in parts[3:] if ":" in p)
        kind = next((p for p in parts[3:] if ":" not in p), "")
        scope_kind = fields.get("scope", "").partition(":")[0]
        if kind in KINDS | {"prototype", "externvar"} and scope_kind in {"", "namespace"}:
            names.add(parts[0])
            # A using-declaration names another namespace's entity, which that namespace's entry already lists.
            if scope_kind == "namespace" and namespaced is not None and not parts[2].startswith("/^using "):
                namespaced.setdefault(fields["scope"].partition(":")[2], set()).add(parts[0])
    return names


# A file-level using-directive: in a batch it opens the namespace to every source after it, so a helper of one
# fixture's namespace and a like-named helper of another's make each call of either ambiguous.
USING_NAMESPACE = re.compile(r"^using namespace ([A-Za-z_][\w:]*)\s*;", re.M)
# A file-level using-declaration: two sources of a batch taking one name from two namespaces make its calls ambiguous.
USING_NAME = re.compile(r"^using ([A-Za-z_][\w:]*)::(\w+)\s*;", re.M)
# X11's headers define macros (None, Bool, Status ...) that rename the project's names after them in a batch.
X11_INCLUDE = re.compile(r"^\s*#\s*include\s*<X11/", re.M)


def read(source):
    with open(source, errors="replace") as f:
        return f.read()


def clashes(build_dir):
    """[(target, name, [sources...])] for every name two sources of one target both define, every name of a
    namespace a source opens that two sources define, every name two sources take from two namespaces, and every
    batched source that includes X11's headers."""
    found = []
    targets = batched_sources(build_dir)
    namespaced = {}
    names = own_names(sorted({s for sources in targets.values() for s in sources}), namespaced)
    header_namespaced = {}
    declared = header_names(ROOT, header_namespaced)
    for target, sources in sorted(targets.items()):
        texts = {source: read(source) for source in sources}
        owners = collections.defaultdict(list)
        for source in sources:
            for name in names[source]:
                owners[name].append(source)
                if name in declared:
                    owners[name].append("a header")
        # The namespaces a name reaches the batch from, through a using-directive or a using-declaration: one
        # owner for each namespace, named by the first source that opens it.
        reached = collections.defaultdict(dict)
        for source in sources:
            for namespace in USING_NAMESPACE.findall(texts[source]):
                if namespace == "std":
                    continue
                inside = set(header_namespaced.get(namespace, ()))
                for other in sources:
                    inside |= namespaced.get(other, {}).get(namespace, set())
                for name in inside:
                    reached[name].setdefault(namespace, source)
            for namespace, name in USING_NAME.findall(texts[source]):
                reached[name].setdefault(namespace, source)
        for name, by in reached.items():
            if owners[name] or len(by) > 1:
                owners[name] += ["%s (namespace %s)" % (source, namespace) for namespace, source in by.items()]
        found += [(target, name, files) for name, files in sorted(owners.items()) if len(files) > 1]
        found += [(target, "X11's macros", [source]) for source in sources if X11_INCLUDE.search(texts[source])]
    return found


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build_dir = sys.argv[1]
    if "--propose" in sys.argv[2:]:
        # Keep each source unless a name of its own is already taken by a header or a source kept before it.
        targets = batched_sources(build_dir)
        names = own_names(sorted({s for sources in targets.values() for s in sources}))
        declared = header_names(ROOT)
        for target, sources in sorted(targets.items()):
            taken = set(declared)
            for source in sources:
                if names[source] & taken:
                    print(source)
                else:
                    taken |= names[source]
        return 0
    found = clashes(build_dir)
    for target, name, files in found:
        print("%s: '%s' is defined by %s" % (target, name, ", ".join(files)))
    if found:
        print("%d name(s) clash in the batched build: give the helper a name of its own, or keep the source out of "
              "the batches (cmake/UnityAlone.cmake)" % len(found))
        return 1
    print("no name clashes in the batched build")
    return 0


if __name__ == "__main__":
    sys.exit(main())
