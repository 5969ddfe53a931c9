#!/usr/bin/env python3
"""Writes the hand-made archive fixtures byte by byte from the layout tables, independently
of the program's own writer. Run from this folder: python3 make_fixtures.py"""
import struct
import zlib


def pack(kind, s):
    if kind == 0 or len(s) < 5:
        return s
    c = zlib.compressobj(9)
    return struct.pack('<i', len(s)) + c.compress(s) + c.flush()


def text_list(lines):
    return b''.join(l + b'\r\n' for l in lines)


def header(flags, kind, name, pdesc, folder, created, pmasks, pfolders, points):
    return (b'PBF' + struct.pack('<BBBHH', flags, kind, len(name), len(pdesc), len(folder)) + bytes(6) +
            struct.pack('<dHHH', created, len(pmasks), len(pfolders), points) + bytes(2))


def block(kind, date, version, desc, files, refs):
    """files: list of (name, date, attrs, content, digest16); refs: list of (point, index)."""
    pdesc = pack(kind, desc)
    plist = pack(kind, text_list([f[0] for f in files]))
    datas = [pack(kind, f[3]) for f in files]
    body = pdesc + plist + b''.join(struct.pack('<i', len(d)) for d in datas)
    for f, d in zip(files, datas):
        body += struct.pack('<dii', f[1], f[2], len(f[3])) + f[4] + d
    body += b''.join(struct.pack('<HH', p, i) for p, i in refs)
    major, minor, release, build = version
    head = struct.pack('<i4sdBBBBHHHHi', 32 + len(body), bytes(4), date, major, minor, release, 0, build,
                       len(files), len(refs), len(pdesc), len(plist))
    return head + body


def todo(kind, items):
    out = struct.pack('<i', len(items))
    if items:
        def esc(t):
            return t.replace(b'&', b'&amp;').replace(b'\r\n', b'&ret;')
        packed = pack(kind, text_list([esc(i[0]) for i in items] + [i[1] for i in items]))
        out += struct.pack('<i', len(packed)) + packed
        out += b''.join(struct.pack('<ii', i[2], i[3]) for i in items)
    return out


def archive(flags, kind, name, desc, folder, masks, folders, blocks, todo_items, dead=b'', with_todo=True):
    pdesc, pmasks, pfolders = pack(kind, desc), pack(kind, text_list(masks)), pack(kind, text_list(folders))
    data = header(flags, kind, name, pdesc, folder, 46000.5, pmasks, pfolders, len(blocks)) + b''.join(blocks)
    data += name + folder + pdesc + pmasks + pfolders
    if with_todo:
        data += todo(kind, todo_items)
    return data + dead


def md5(b):
    import hashlib
    return hashlib.md5(b).digest()


D0 = 45000.25  # 2023-03-15 06:00
D1 = 45001.5
F0 = 44999.0
F1 = 45000.0

# Stored without compression, compared by hash: two restore points, a ToDo list, dead bytes.
a0, b0, e0 = b'hello', b'int main;\n', b''
a1 = b'hello world'
p0 = block(0, D0, (1, 0, 0, 1), b'first', [
    (b'a.txt', F0, 0x20, a0, md5(a0)),
    (b'src\\b.c', F0, 0x21, b0, md5(b0)),
    (b'empty', F0, 0x20, e0, md5(e0)),
], [])
p1 = block(0, D1, (1, 0, 0, 2), b'second\r\nline', [(b'a.txt', F1, 0x20, a1, md5(a1))], [(0, 1)])
items = [(b'fix &ret; bug', b'core', 1, 0x0000FF), (b'line1\r\nline2 & more', b'', -1, 0x008000)]
open('Uncompressed2Points.pbf', 'wb').write(
    archive(1, 0, b'Demo', b'Fixture project', b'/nonexistent/vorkeep-fixture/', [b'*.obj'], [b'bin\\'],
            [p0, p1], items, dead=b'DEAD!'))

# zlib-packed, compared by size and date, whose file ends right after the properties.
big = b'The quick brown fox jumps over the lazy dog.\n' * 20
z0 = block(1, D0, (2, 5, 1, 300), b'zlib point', [
    (b'doc\\readme.txt', F0, 0x20, big, bytes(16)),
    (b'tiny', F0, 0x20, b'abcd', bytes(16)),
], [])
open('Zlib1PointNoToDo.pbf', 'wb').write(
    archive(0, 1, b'Packed', b'A description long enough to be packed', b'/nonexistent/packed/', [], [], [z0], [],
            with_todo=False))

# Attribute 0x40 (the owner may execute the file) beside read-only and plain files.
x0 = block(0, D0, (1, 0, 0, 1), b'', [
    (b'build.sh', F0, 0x60, b'#!/bin/sh\n', md5(b'#!/bin/sh\n')),
    (b'tool', F0, 0x61, b'tool', md5(b'tool')),
    (b'notes.txt', F0, 0x20, b'notes', md5(b'notes')),
], [])
open('Executable1Point.pbf', 'wb').write(
    archive(1, 0, b'Exec', b'', b'/nonexistent/exec/', [], [], [x0], []))

# One zlib-packed restore point with one file, compared by hash: tests back the same file up and
# compare the program's block with this one field by field (packed bytes may differ between
# zlib versions; what they unpack to and everything around them may not).
notes = b'A line of the zlib block fixture.\n' * 40
zb = block(1, D0, (1, 2, 3, 4), b'zlib block\r\nsecond line', [(b'notes.txt', F0, 0x20, notes, md5(notes))], [])
open('ZlibBlock1File.pbf', 'wb').write(
    archive(1, 1, b'ZB', b'', b'/nonexistent/zb/', [], [], [zb], []))

# Attributes 0x10 (a symbolic link: the content is its target) and 0x08 (private: neither group nor
# others may read it), as Linux backups store them.
ln0 = block(0, D0, (1, 0, 0, 1), b'', [
    (b'notes.txt', F0, 0x20, b'notes', md5(b'notes')),
    (b'latest', F0, 0x30, b'notes.txt', md5(b'notes.txt')),
    (b'src\\up', F0, 0x30, b'../outside/dir', md5(b'../outside/dir')),
    (b'.env', F0, 0x2A, b'KEY=1\n', md5(b'KEY=1\n')),
    (b'deploy.sh', F0, 0x68, b'#!/bin/sh\n', md5(b'#!/bin/sh\n')),
], [])
open('LinksAndPrivate1Point.pbf', 'wb').write(
    archive(1, 0, b'Links', b'', b'/nonexistent/links/', [], [], [ln0], []))

# Packed texts whose length prefix claims (and whose stream really yields) far more than the field
# can hold. Each must be refused as damage before anything that large is reserved.
lines = text_list([b'f'] * 20000000)  # 60 MB of short lines, about 60 KB packed
hostile_list = struct.pack('<i', len(lines)) + zlib.compress(lines, 9)
del lines


def hostile_block(desc=b'hostile', plist=None):
    """One zlib-packed restore point storing the one-byte file 'f'; the packed name list as given."""
    pdesc = pack(1, desc)
    plist = pack(1, text_list([b'f'])) if plist is None else plist
    body = pdesc + plist + struct.pack('<i', 1) + struct.pack('<dii', F0, 0x20, 1) + bytes(16) + b'f'
    head = struct.pack('<i4sdBBBBHHHHi', 32 + len(body), bytes(4), D0, 1, 0, 0, 0, 1, 1, 0, len(pdesc), len(plist))
    return head + body


# Four restore points whose name lists hold 20 million lines each (the first is the one stored name).
open('HostileNameList.pbf', 'wb').write(
    archive(0, 1, b'Hostile', b'', b'/nonexistent/hostile/', [], [], [hostile_block(plist=hostile_list)] * 4, []))

# One field each, small: the claim is over the field's bound but the archive is a few KB.
many = b'\n' * 3000000  # 3 MB of empty lines: 3 million entries
open('HostileSmallNameList.pbf', 'wb').write(
    archive(0, 1, b'Hostile', b'', b'/nonexistent/hostile/', [], [],
            [hostile_block(plist=pack(1, b'f\r\n' + many))], []))
open('HostilePointDescription.pbf', 'wb').write(
    archive(0, 1, b'Hostile', b'', b'/nonexistent/hostile/', [], [], [hostile_block(desc=b'd' * 3000000)], []))
open('HostileProjectDescription.pbf', 'wb').write(
    archive(0, 1, b'Hostile', b'd' * 3000000, b'/nonexistent/hostile/', [], [], [hostile_block()], []))
open('HostileMasks.pbf', 'wb').write(
    archive(0, 1, b'Hostile', b'', b'/nonexistent/hostile/', [b''] * 1500000, [], [hostile_block()], []))
open('HostileFolders.pbf', 'wb').write(
    archive(0, 1, b'Hostile', b'', b'/nonexistent/hostile/', [], [b''] * 1500000, [hostile_block()], []))
open('HostileToDo.pbf', 'wb').write(
    archive(0, 1, b'Hostile', b'', b'/nonexistent/hostile/', [], [], [hostile_block()],
            [(b't' * 3000000, b'c', -1, 0)]))
