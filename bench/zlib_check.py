#!/usr/bin/env python3
"""Reads every stored file of an archive with zlib itself (Python's zlib module, which checks
each stream's Adler-32) straight from the format's layout, independently of the program, and
compares it with the file of the same name below a folder.

    bench/zlib_check.py ARCHIVE FOLDER

Exits 1 on the first difference. Every stored version is compared with the file as it is now,
so run it on an archive whose files have not changed since they were stored.
"""
import os
import struct
import sys
import zlib

PIECE = 1 << 20


def fail(text):
    print(f"zlib_check: {text}", file=sys.stderr)
    sys.exit(1)


def unpack_list(data, compression):
    if compression == 1 and len(data) >= 5:
        n = struct.unpack_from("<i", data)[0]
        data = zlib.decompress(data[4:])[:n]
    return [line for line in data.decode("utf-8", "surrogateescape").split("\r\n") if line]


def compare_record(archive, at, length, compression, size, path, name):
    """Unpacks `length` bytes at `at` piece by piece and compares them with the file."""
    archive.seek(at)
    with open(path, "rb") as original:
        if compression == 1 and length >= 5:
            expected = struct.unpack("<i", archive.read(4))[0]
            if expected != size:
                fail(f"{name}: length prefix {expected}, entry size {size}")
            inflater = zlib.decompressobj()
            left = length - 4
            done = 0
            while left > 0:
                packed = archive.read(min(left, PIECE))
                left -= len(packed)
                out = inflater.decompress(packed)
                if original.read(len(out)) != out:
                    fail(f"{name}: differs from {path} near byte {done}")
                done += len(out)
            out = inflater.flush()
            if original.read(len(out)) != out:
                fail(f"{name}: differs from {path} at its end")
            done += len(out)
            if not inflater.eof:
                fail(f"{name}: the zlib stream does not end")
        else:
            done = 0
            left = length
            while left > 0:
                data = archive.read(min(left, PIECE))
                left -= len(data)
                if original.read(len(data)) != data:
                    fail(f"{name}: differs from {path} near byte {done}")
                done += len(data)
        if done != size or original.read(1):
            fail(f"{name}: {done} bytes unpacked, the file holds {os.path.getsize(path)}")


def main():
    if len(sys.argv) != 3:
        fail("usage: zlib_check.py ARCHIVE FOLDER")
    archive_path, folder = sys.argv[1], sys.argv[2]
    checked = 0
    with open(archive_path, "rb") as archive:
        header = archive.read(32)
        if header[:3] != b"PBF":
            fail("not an archive")
        compression = header[4]
        point_count = struct.unpack_from("<H", header, 28)[0]
        at = 32
        for _ in range(point_count):
            archive.seek(at)
            block = archive.read(32)
            block_size = struct.unpack_from("<i", block, 0)[0]
            new_count, _refs, desc_length = struct.unpack_from("<HHH", block, 22)
            list_length = struct.unpack_from("<i", block, 28)[0]
            archive.seek(at + 32 + desc_length)
            names = unpack_list(archive.read(list_length), compression)
            if len(names) != new_count:
                fail(f"{len(names)} names for {new_count} stored files")
            sizes = struct.unpack(f"<{new_count}i", archive.read(4 * new_count))
            record = at + 32 + desc_length + list_length + 4 * new_count
            for name, length in zip(names, sizes):
                archive.seek(record)
                size = struct.unpack_from("<i", archive.read(32), 12)[0]
                path = os.path.join(folder, *name.split("\\"))
                compare_record(archive, record + 32, length, compression, size, path, name)
                checked += 1
                record += 32 + length
            at += block_size
    print(f"zlib_check: {checked} stored files read with zlib, identical to {folder}")


if __name__ == "__main__":
    main()
