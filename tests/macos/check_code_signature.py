#!/usr/bin/env python3
"""check_code_signature.py MODULE: checks the ad hoc code signature of a 64-bit
Mach-O file as macOS on arm64 checks it before running its code.

Reads LC_CODE_SIGNATURE, finds the CodeDirectory in the signature's SuperBlob
and recomputes the SHA-256 hash of every page the directory covers: each must
equal the hash recorded for it. Also checks that the signature is ad hoc
(no certificate), that it covers the whole file up to the signature itself,
and that it hashes with SHA-256. Prints what it checked; exits 1 on any fault.
"""
import hashlib
import struct
import sys

MH_MAGIC_64 = 0xFEEDFACF
LC_CODE_SIGNATURE = 0x1D
CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CSSLOT_CODEDIRECTORY = 0
CS_ADHOC = 0x2
CS_HASHTYPE_SHA256 = 2


def fail(message):
    print(f"check_code_signature: FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def main(path):
    data = open(path, "rb").read()
    magic, _cputype, _subtype, _filetype, ncmds, _sizeofcmds, _flags, _reserved = \
        struct.unpack_from("<8I", data, 0)
    if magic != MH_MAGIC_64:
        fail(f"{path}: not a 64-bit Mach-O file (magic {magic:#x})")

    offset = 32
    signature = None
    for _ in range(ncmds):
        cmd, cmdsize = struct.unpack_from("<2I", data, offset)
        if cmd == LC_CODE_SIGNATURE:
            signature = struct.unpack_from("<2I", data, offset + 8)
        offset += cmdsize
    if signature is None:
        fail(f"{path}: no LC_CODE_SIGNATURE")
    dataoff, datasize = signature
    if dataoff + datasize > len(data):
        fail(f"signature at {dataoff}+{datasize} runs past the file ({len(data)} bytes)")

    # The SuperBlob and its index are big-endian.
    blob_magic, _length, count = struct.unpack_from(">3I", data, dataoff)
    if blob_magic != CSMAGIC_EMBEDDED_SIGNATURE:
        fail(f"no embedded signature SuperBlob (magic {blob_magic:#x})")
    directory = None
    for i in range(count):
        slot, blob_offset = struct.unpack_from(">2I", data, dataoff + 12 + 8 * i)
        if slot == CSSLOT_CODEDIRECTORY:
            directory = dataoff + blob_offset
    if directory is None:
        fail("the SuperBlob holds no CodeDirectory")

    (cd_magic, _cd_length, version, flags, hash_offset, ident_offset, _n_special, n_code,
     code_limit, hash_size, hash_type, _platform, page_log2) = \
        struct.unpack_from(">9I4B", data, directory)
    if cd_magic != CSMAGIC_CODEDIRECTORY:
        fail(f"CodeDirectory magic is {cd_magic:#x}")
    if not flags & CS_ADHOC:
        fail(f"not an ad hoc signature (flags {flags:#x})")
    if hash_type != CS_HASHTYPE_SHA256 or hash_size != 32:
        fail(f"hash type {hash_type}, size {hash_size}: not SHA-256")
    if code_limit != dataoff:
        fail(f"the signature covers {code_limit} bytes, not the {dataoff} before it")
    page = 1 << page_log2
    pages = (code_limit + page - 1) // page
    if n_code != pages:
        fail(f"{n_code} page hashes for {pages} pages of {page} bytes")
    for i in range(n_code):
        start = i * page
        computed = hashlib.sha256(data[start:min(start + page, code_limit)]).digest()
        recorded = data[directory + hash_offset + 32 * i:directory + hash_offset + 32 * (i + 1)]
        if computed != recorded:
            fail(f"page {i} (bytes {start}..) hashes to {computed.hex()}, "
                 f"the signature records {recorded.hex()}")
    ident_end = data.index(b"\0", directory + ident_offset)
    identifier = data[directory + ident_offset:ident_end].decode()
    print(f"check_code_signature: {path}: ad hoc signature, CodeDirectory version "
          f"{version:#x}, identifier {identifier}, {n_code} pages of {page} bytes, "
          f"every SHA-256 page hash matches")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: check_code_signature.py MODULE", file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1])
