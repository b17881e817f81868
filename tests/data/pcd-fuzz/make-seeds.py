#!/usr/bin/python3
# Writes the seeds of fuzz/pcd_decode_fuzzer.cpp into this folder (see SOURCES.md).
SECTOR = 2048


def pack_start(steps, choice, attributes, fill=128):
    seed = bytearray([fill]) * 3587
    seed[0] = steps
    seed[1] = choice
    seed[SECTOR:SECTOR + 7] = b"PCD_IPI"
    seed[0xE02] = attributes
    return seed


def choice(resolution, output):
    # output: 0 24-bit colour, 1 palette, 2 grey
    return (resolution + 1) * 3 + output


def four_base_records():
    # 4096 bytes repeated 195 times: sector 388 starts at byte 0, 389 at byte 2048. The first
    # byte is both the step count and the table's count byte (195 entries): entry 0 a 16-bit
    # code 0xFFFF (its length byte is the choice byte), the others 8-bit codes 0x00 to 0xC1.
    # After the signature one luma record for row 5 of 1536 8-bit codes, which take in the
    # attributes byte at 0xE02 (4Base held), and the ending record.
    seed = bytearray(4096)
    seed[0] = 194
    seed[1:5] = bytes([15, 0xFF, 0xFF, 0])
    for entry in range(1, 195):
        code = entry - 1
        seed[1 + 4 * entry:5 + 4 * entry] = bytes([7, code, 0, (code % 7) - 3 & 0xFF])
    assert seed[1] == choice(4, 0)
    seed[SECTOR:SECTOR + 7] = b"PCD_IPI"
    at = SECTOR + 7
    seed[at:at + 5] = bytes([0xFF, 0xFF, 0xFE, 0x00, 5 << 1])
    at += 5
    for x in range(1536):
        seed[at + x] = (x * 5) % 0xC2
    seed[0xE02] = 0x04
    at += 1536
    seed[at:at + 5] = bytes([0xFF, 0xFF, 0xFE, 1024 >> 7, (1024 << 1) & 0xFF])
    return seed


seeds = {
    # Every plain resolution whole; Base chosen.
    "landscape-whole.bin": pack_start(200, choice(3, 0), 0x00),
    # A quarter turn; Base/4 whole and Base cut.
    "turned-base4-whole.bin": pack_start(60, choice(2, 2), 0x01),
    "turned-base-cut.bin": pack_start(60, choice(3, 1), 0x01),
    # 4Base named but the pack ends inside Base/16.
    "4base-base16-cut.bin": pack_start(10, choice(1, 2), 0x04),
    # 16Base named and chosen, the pack long enough for the residuals to be looked for.
    "16base-no-residuals.bin": pack_start(200, choice(5, 0), 0x08),
    "4base-records.bin": four_base_records(),
}
for name, seed in seeds.items():
    with open(name, "wb") as out:
        out.write(seed)
