#!/usr/bin/env python3
"""Checks the resources of a built Gorvane.exe, field by field.

    check_resources.py EXE               check EXE
    check_resources.py --self-test EXE   check that damaged copies of EXE's
                                         resources are caught, one by one

Reads the executable's resource directory with nothing but the standard
library and compares both dialog templates, string 101, the version block,
the manifest, the icon group with its images and the language of every
resource against what the program is built from. Each difference is printed
with the field's name, the expected and the actual value; the last line is
"N passed, M failed". The exit status is 0 only when nothing failed.
"""

import struct
import sys
import xml.etree.ElementTree as ET

# ---------------------------------------------------------------------------
# What the executable must hold.

RT_ICON, RT_MENU, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 4, 5, 6, 14, 16, 24
TYPE_NAMES = {RT_ICON: "RT_ICON", RT_MENU: "RT_MENU", RT_DIALOG: "RT_DIALOG", RT_STRING: "RT_STRING",
              RT_GROUP_ICON: "RT_GROUP_ICON", RT_VERSION: "RT_VERSION", RT_MANIFEST: "RT_MANIFEST"}

LANG_CHINESE_PRC = 0x0804      # 2052
LANG_ENGLISH_US = 0x0409       # 1033

IDD_ABOUT_DIALOG = 100
IDS_ABOUT_MENU_TEXT = 101
IDD_MAIN_DIALOG = 102
IDI_APP_ICON = 128

DS_SETFONT = 0x40

# Atoms of the system's predefined control classes.
CLASS_ATOMS = {0x0080: "Button", 0x0081: "Edit", 0x0082: "Static",
               0x0083: "ListBox", 0x0084: "ScrollBar", 0x0085: "ComboBox"}

# One row per control, in template order:
# (id, class, text or icon ordinal, x, y, cx, cy, style). Extended style and help id are 0.
DIALOGS = {
    IDD_MAIN_DIALOG: dict(
        name="IDD_MAIN_DIALOG", style=0x90C800C8, exstyle=0x00040000,
        rect=(0, 0, 519, 365), caption="Gorvane",
        controls=[
            (1, "Button", "确定", 395, 344, 50, 14, 0x50010001),
            (2, "Button", "取消", 455, 344, 50, 14, 0x50010000),
            (1000, "Edit", "", 63, 13, 393, 14, 0x50810080),
            (1001, "Button", "打开文件路径", 458, 13, 50, 14, 0x50010000),
            (-1, "Static", "选择文件路径\uff1a", 14, 16, 49, 8, 0x50020000),
            (1002, "SysListView32", "", 7, 39, 504, 300, 0x50810801),
        ]),
    IDD_ABOUT_DIALOG: dict(
        name="IDD_ABOUT_DIALOG", style=0x80C800C8, exstyle=0,
        rect=(0, 0, 170, 62), caption="关于 Gorvane",
        controls=[
            (-1, "Static", IDI_APP_ICON, 14, 14, 21, 20, 0x50000003),
            (-1, "Static", "Gorvane\uff0c1.0 版", 42, 14, 114, 8, 0x50020080),
            (-1, "Static", None, 42, 26, 114, 8, 0x50020000),   # notice line: any non-empty text
            (1, "Button", "确定", 113, 41, 50, 14, 0x50030001),
        ]),
}
DIALOG_FONT = (9, 0, 0, 1, "MS Shell Dlg")   # point size, weight, italic, charset, face

STRINGS = {
    IDS_ABOUT_MENU_TEXT: "关于 Gorvane(&A)...",
    # The save dialog of the record table's context menu, and its messages.
    208: "另存为",
    209: "表格 CSV (*.csv)",
    210: "表格 TSV (*.tsv)",
    211: "GPX 轨迹 (*.gpx)",
    212: "KML 轨迹 (*.kml)",
    213: "GeoJSON 轨迹 (*.geojson)",
    214: "报告网页 (*.html)",
    215: "行程和停车 CSV (*.csv)",
    216: "加油和放油 CSV (*.csv)",
    217: "文件在打开后已被修改或已不存在，未写入任何内容。请重新打开它：",
    218: "无法写入文件，原有文件保持不变：",
    219: "不能保存到已打开的轨迹文件：",
    220: "无法用浏览器打开网页：",
    221: "Excel 工作簿 (*.xlsx)",
}

# The record table's context menu: one popup of (flags, command id, text);
# a separator is (0, 0, "").
IDR_RECORD_MENU = 200
MF_GRAYED, MF_POPUP, MF_END = 0x1, 0x10, 0x80
RECORD_MENU = [
    (0, 0x8001, "复制(&C)\tCtrl+C"),
    (0, 0x8002, "全选(&A)\tCtrl+A"),
    (0, 0, ""),
    (0, 0x8003, "另存为(&S)..."),
    (MF_END, 0x8004, "在地图上显示(&M)"),
]

VERSION_FIXED = [  # (field, value) in the order of VS_FIXEDFILEINFO
    ("dwSignature", 0xFEEF04BD), ("dwStrucVersion", 0x00010000),
    ("dwFileVersionMS", 0x00010000), ("dwFileVersionLS", 0x00000001),
    ("dwProductVersionMS", 0x00010000), ("dwProductVersionLS", 0x00000001),
    ("dwFileFlagsMask", 0x3F), ("dwFileFlags", 0), ("dwFileOS", 0x40004),
    ("dwFileType", 1), ("dwFileSubtype", 0), ("dwFileDateMS", 0), ("dwFileDateLS", 0),
]
VERSION_TABLE = "080404B0"
VERSION_STRINGS = {  # None: our own choice, any non-empty text
    "CompanyName": None,
    "FileDescription": "Gorvane",
    "FileVersion": "1.0.0.1",
    "InternalName": "Gorvane.exe",
    "OriginalFilename": "Gorvane.exe",
    "ProductName": None,
    "ProductVersion": "1.0.0.1",
}
VERSION_TRANSLATION = (0x0804, 0x04B0)

MANIFEST_ARCH = {0x014C: "x86", 0x8664: "amd64"}   # by PE machine
COMMON_CONTROLS = {
    "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
    "publicKeyToken": "6595b64144ccf1df", "language": "*",
}

# (edge in pixels, bits per pixel), in group order; the 256-pixel image is a PNG.
ICONS = [(48, 4), (32, 4), (24, 4), (16, 4), (48, 8), (32, 8), (24, 8), (16, 8),
         (256, 32), (48, 32), (32, 32), (24, 32), (16, 32)]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


# ---------------------------------------------------------------------------
# Reading bytes.

class Malformed(Exception):
    """A structure that does not fit in its bytes."""


class Reader:
    """Bounded little-endian reads from a byte string."""

    def __init__(self, data, pos=0, end=None):
        self.data = data
        self.pos = pos
        self.end = len(data) if end is None else min(end, len(data))

    def take(self, n, what):
        if n < 0 or self.pos + n > self.end:
            raise Malformed(f"{what} runs past the end (offset {self.pos}, {n} bytes, {self.end} available)")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u8(self, what):
        return self.take(1, what)[0]

    def u16(self, what):
        return struct.unpack("<H", self.take(2, what))[0]

    def i16(self, what):
        return struct.unpack("<h", self.take(2, what))[0]

    def u32(self, what):
        return struct.unpack("<I", self.take(4, what))[0]

    def i32(self, what):
        return struct.unpack("<i", self.take(4, what))[0]

    def sz(self, what):
        """A NUL-terminated UTF-16 string."""
        units = []
        while True:
            unit = self.take(2, what)
            if unit == b"\0\0":
                return b"".join(units).decode("utf-16-le", errors="replace")
            units.append(unit)

    def sz_or_ord(self, what):
        """A string, or an ordinal (0xFFFF then the number), or nothing (a single 0)."""
        first = self.u16(what)
        if first == 0xFFFF:
            return self.u16(what)
        if first == 0:
            return ""
        self.pos -= 2
        return self.sz(what)

    def align(self, n=4):
        self.pos = (self.pos + n - 1) // n * n


def read_pe_resources(data):
    """The PE machine and every resource: {(type, name): {language: bytes}}.

    Types and names are numbers, or strings for named entries."""
    r = Reader(data)
    if r.take(2, "DOS header") != b"MZ":
        raise Malformed("no MZ signature")
    r.pos = 0x3C
    r.pos = r.u32("e_lfanew")
    if r.take(4, "PE signature") != b"PE\0\0":
        raise Malformed("no PE signature")
    machine = r.u16("Machine")
    sections = r.u16("NumberOfSections")
    r.pos += 12
    optional_size = r.u16("SizeOfOptionalHeader")
    r.pos += 2
    optional = r.pos
    magic = r.u16("optional header Magic")
    if magic not in (0x10B, 0x20B):
        raise Malformed(f"unknown optional header magic 0x{magic:X}")
    r.pos = optional + (92 if magic == 0x10B else 108)
    if r.u32("NumberOfRvaAndSizes") <= 2:
        raise Malformed("no resource directory entry")
    r.pos += 2 * 8
    resource_rva = r.u32("resource directory RVA")
    r.u32("resource directory size")
    table = []
    r.pos = optional + optional_size
    for _ in range(sections):
        r.take(8, "section name")
        vsize, vaddr, raw_size, raw_ptr = (r.u32("section header") for _ in range(4))
        r.pos += 16
        table.append((vaddr, max(vsize, raw_size), raw_ptr, raw_size))

    def offset_of(rva, size):
        for vaddr, span, raw_ptr, raw_size in table:
            if vaddr <= rva and rva + size <= vaddr + span:
                start = raw_ptr + rva - vaddr
                if rva - vaddr + size > raw_size or start + size > len(data):
                    raise Malformed(f"RVA 0x{rva:X} (+{size}) lies beyond the file's data")
                return start
        raise Malformed(f"RVA 0x{rva:X} (+{size}) is in no section")

    if resource_rva == 0:
        return machine, {}
    base = offset_of(resource_rva, 16)

    def entries(offset):
        d = Reader(data, base + offset)
        d.pos += 12
        count = d.u16("named entries") + d.u16("id entries")
        for _ in range(count):
            name, target = d.u32("entry name"), d.u32("entry offset")
            if name & 0x80000000:
                s = Reader(data, base + (name & 0x7FFFFFFF))
                key = s.take(2 * s.u16("name length"), "entry name").decode("utf-16-le", errors="replace")
            else:
                key = name & 0xFFFF
            yield key, target

    resources = {}
    for rtype, type_dir in entries(0):
        if not type_dir & 0x80000000:
            raise Malformed(f"type {rtype} is not a directory")
        for name, name_dir in entries(type_dir & 0x7FFFFFFF):
            if not name_dir & 0x80000000:
                raise Malformed(f"resource {rtype}/{name} is not a directory")
            for lang, leaf in entries(name_dir & 0x7FFFFFFF):
                if leaf & 0x80000000:
                    raise Malformed(f"resource {rtype}/{name}/{lang} nests too deep")
                e = Reader(data, base + leaf)
                rva, size = e.u32("data RVA"), e.u32("data size")
                start = offset_of(rva, size)
                resources.setdefault((rtype, name), {})[lang] = data[start:start + size]
    return machine, resources


# ---------------------------------------------------------------------------
# Reporting.

class Report:
    def __init__(self):
        self.passed = 0
        self.failures = []

    def expect(self, where, field, expected, actual, show=repr):
        if actual == expected:
            self.passed += 1
        else:
            self.fail(where, field, f"expected {show(expected)}, got {show(actual)}")
        return actual == expected

    def truth(self, where, field, ok, detail):
        if ok:
            self.passed += 1
        else:
            self.fail(where, field, detail)
        return ok

    def fail(self, where, field, detail):
        self.failures.append(f"{where}: {field}: {detail}")


def hex32(v):
    return f"0x{v:08X}" if isinstance(v, int) else repr(v)


def hex16(v):
    return f"0x{v:04X}" if isinstance(v, int) else repr(v)


def show_class(v):
    return f"atom 0x{v:04X} ({CLASS_ATOMS.get(v, 'unknown')})" if isinstance(v, int) else repr(v)


def show_text(v):
    return f"ordinal {v}" if isinstance(v, int) else repr(v)


def single(report, resources, rtype, name, where):
    """The bytes of one resource, or None (with a failure) when it is missing."""
    langs = resources.get((rtype, name))
    if not report.truth(where, "present", bool(langs), f"no {TYPE_NAMES[rtype]} resource {name!r}"):
        return None
    return next(iter(langs.values()))


# ---------------------------------------------------------------------------
# The checks.

def check_dialog(report, resources, dialog_id):
    template = DIALOGS[dialog_id]
    where = f"dialog {template['name']} ({dialog_id})"
    data = single(report, resources, RT_DIALOG, dialog_id, where)
    if data is None:
        return
    try:
        r = Reader(data)
        report.expect(where, "dlgVer", 1, r.u16("dlgVer"))
        if not report.expect(where, "signature (DIALOGEX)", 0xFFFF, r.u16("signature"), hex16):
            return
        report.expect(where, "helpID", 0, r.u32("helpID"))
        report.expect(where, "exStyle", template["exstyle"], r.u32("exStyle"), hex32)
        style = r.u32("style")
        report.expect(where, "style", template["style"], style, hex32)
        count = r.u16("cDlgItems")
        rect = tuple(r.i16("position and size") for _ in range(4))
        report.expect(where, "x, y, cx, cy", template["rect"], rect)
        report.expect(where, "menu (none)", "", r.sz_or_ord("menu"), show_text)
        report.expect(where, "windowClass (default)", "", r.sz_or_ord("class"), show_text)
        report.expect(where, "title", template["caption"], r.sz("title"))
        if report.truth(where, "font", style & DS_SETFONT, "no font: DS_SETFONT is clear"):
            font = (r.u16("pointsize"), r.u16("weight"), r.u8("italic"), r.u8("charset"), r.sz("typeface"))
            for field, expected, actual in zip(("pointsize", "weight", "italic", "charset", "typeface"),
                                               DIALOG_FONT, font):
                report.expect(where, f"font {field}", expected, actual)
        if not report.expect(where, "cDlgItems", len(template["controls"]), count):
            return
        for index, expected in enumerate(template["controls"], 1):
            check_control(report, r, f"{where} control {index} (id {expected[0]})", expected)
        r.align()
        report.truth(where, "size", r.pos >= len(data) - 3, f"{len(data) - r.pos} bytes after the last control")
    except Malformed as e:
        report.fail(where, "template", str(e))


def check_control(report, r, where, expected):
    ctl_id, ctl_class, text, x, y, cx, cy, style = expected
    r.align()
    report.expect(where, "helpID", 0, r.u32("helpID"))
    report.expect(where, "exStyle", 0, r.u32("exStyle"), hex32)
    report.expect(where, "style", style, r.u32("style"), hex32)
    report.expect(where, "x, y, cx, cy", (x, y, cx, cy), tuple(r.i16("position and size") for _ in range(4)))
    report.expect(where, "id", ctl_id, r.i32("id"))
    actual_class = r.sz_or_ord("class")
    # Window class names are matched without regard to case, and a predefined
    # class may be given by name or by atom: both make the same control.
    name = CLASS_ATOMS.get(actual_class, actual_class) if isinstance(actual_class, int) else actual_class
    report.truth(where, "class", isinstance(name, str) and name.casefold() == ctl_class.casefold(),
                 f"expected {ctl_class!r} (by atom or name), got {show_class(actual_class)}")
    actual_text = r.sz_or_ord("title")
    if text is None:
        report.truth(where, "text", isinstance(actual_text, str) and actual_text.strip() != "",
                     f"expected a non-empty text, got {show_text(actual_text)}")
    else:
        report.expect(where, "text", text, actual_text, show_text)
    extra = r.u16("extraCount")
    report.expect(where, "extraCount", 0, extra)
    r.take(extra, "creation data")


def check_strings(report, resources):
    blocks = {}
    for number in STRINGS:
        blocks.setdefault(number // 16 + 1, []).append(number)
    for block, numbers in blocks.items():
        where = f"string table block {block}"
        data = single(report, resources, RT_STRING, block, where)
        if data is None:
            continue
        try:
            r = Reader(data)
            texts = [r.take(2 * r.u16("string length"), "string").decode("utf-16-le", errors="replace")
                     for _ in range(16)]
        except Malformed as e:
            report.fail(where, "strings", str(e))
            continue
        for slot, text in enumerate(texts):
            number = (block - 1) * 16 + slot
            if number in numbers:
                report.expect(f"string {number}", "text", STRINGS[number], text)
            else:
                report.expect(f"string {number}", "text (none)", "", text)


def check_menu(report, resources):
    where = f"menu IDR_RECORD_MENU ({IDR_RECORD_MENU})"
    data = single(report, resources, RT_MENU, IDR_RECORD_MENU, where)
    if data is None:
        return
    try:
        r = Reader(data)
        report.expect(where, "header (version, offset)", (0, 0), (r.u16("version"), r.u16("offset")))
        report.expect(where, "popup flags", MF_POPUP | MF_END, r.u16("popup flags"))
        r.sz("popup text")
        items = []
        while True:
            flags = r.u16("item flags")
            items.append((flags, r.u16("item id"), r.sz("item text")))
            if flags & MF_END:
                break
        report.expect(where, "trailing bytes", 0, len(data) - r.pos)
    except Malformed as e:
        report.fail(where, "items", str(e))
        return
    report.expect(where, "items", RECORD_MENU, items)


def version_node(r, end):
    """One node of a version block: (key, wType, value bytes, children, end offset)."""
    start = r.pos
    length, value_length, kind = r.u16("wLength"), r.u16("wValueLength"), r.u16("wType")
    node_end = start + length
    if length < 6 or node_end > end:
        raise Malformed(f"node at {start} has length {length}, {end - start} bytes available")
    r.end, saved_end = node_end, r.end
    key = r.sz("szKey")
    r.align()
    value = r.take(value_length * 2 if kind == 1 else value_length, f"value of {key!r}")
    children = []
    r.align()
    while r.pos < node_end:
        children.append(version_node(r, node_end))
        r.align()
    r.end = saved_end
    r.pos = node_end
    return key, kind, value, children


def check_version(report, resources):
    where = "version block"
    data = single(report, resources, RT_VERSION, 1, where)
    if data is None:
        return
    try:
        key, kind, value, children = version_node(Reader(data), len(data))
    except Malformed as e:
        report.fail(where, "structure", str(e))
        return
    report.expect(where, "szKey", "VS_VERSION_INFO", key)
    report.expect(where, "wType", 0, kind)
    if report.expect(where, "fixed info size", 52, len(value)):
        for (field, expected), actual in zip(VERSION_FIXED, struct.unpack("<13I", value)):
            report.expect(where, field, expected, actual, hex32)
    by_key = {}
    for child in children:
        by_key.setdefault(child[0], []).append(child)
    report.expect(where, "blocks", ["StringFileInfo", "VarFileInfo"], sorted(by_key))

    for _, _, _, tables in by_key.get("StringFileInfo", [])[:1]:
        report.expect(f"{where} StringFileInfo", "tables", [VERSION_TABLE], [t[0] for t in tables])
        for table_key, _, _, strings in tables:
            if table_key != VERSION_TABLE:
                continue
            place = f"{where} {VERSION_TABLE}"
            found = {}
            for name, string_kind, raw, _ in strings:
                report.expect(f"{place} {name}", "wType (text)", 1, string_kind)
                found[name] = raw.decode("utf-16-le", errors="replace").split("\0")[0]
            report.expect(place, "fields", sorted(VERSION_STRINGS), sorted(found))
            for name, expected in VERSION_STRINGS.items():
                if name not in found:
                    continue
                if expected is None:
                    report.truth(place, name, found[name].strip() != "", "expected a non-empty text, got ''")
                else:
                    report.expect(place, name, expected, found[name])

    for _, _, _, variables in by_key.get("VarFileInfo", [])[:1]:
        place = f"{where} VarFileInfo"
        report.expect(place, "variables", ["Translation"], [v[0] for v in variables])
        for name, _, raw, _ in variables:
            if name == "Translation":
                pairs = tuple(struct.unpack(f"<{len(raw) // 2}H", raw[:len(raw) // 2 * 2]))
                report.expect(place, "Translation", VERSION_TRANSLATION, pairs,
                              lambda v: "(" + ", ".join(f"0x{x:04X}" for x in v) + ")")


def check_manifest(report, resources, machine):
    where = "manifest"
    data = single(report, resources, RT_MANIFEST, 1, where)
    if data is None:
        return
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        report.fail(where, "XML", str(e))
        return
    v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
    report.expect(where, "root element", f"{v1}assembly", root.tag)
    report.expect(where, "manifestVersion", "1.0", root.get("manifestVersion"))

    identities = root.findall(f"{v1}dependency/{v1}dependentAssembly/{v1}assemblyIdentity")
    if report.expect(where, "dependent assemblies", 1, len(identities)):
        identity = identities[0]
        for attribute, expected in COMMON_CONTROLS.items():
            report.expect(where, f"assemblyIdentity {attribute}", expected, identity.get(attribute))
        arch = MANIFEST_ARCH.get(machine)
        if report.truth(where, "PE machine", arch is not None, f"unknown machine 0x{machine:04X}"):
            report.expect(where, f"assemblyIdentity processorArchitecture (machine 0x{machine:04X})",
                          arch, identity.get("processorArchitecture"))

    # Windows reads the trust information in either of these namespaces.
    levels = [e for ns in ("{urn:schemas-microsoft-com:asm.v2}", v3)
              for e in root.findall(f"{ns}trustInfo/{ns}security/{ns}requestedPrivileges/"
                                    f"{ns}requestedExecutionLevel")]
    if report.expect(where, "requestedExecutionLevel elements", 1, len(levels)):
        report.expect(where, "requestedExecutionLevel level", "asInvoker", levels[0].get("level"))
        report.expect(where, "requestedExecutionLevel uiAccess", "false", levels[0].get("uiAccess"))

    dpi = root.findall(f"{v3}application/{v3}windowsSettings/"
                       "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware")
    if report.expect(where, "dpiAware elements", 1, len(dpi)):
        report.expect(where, "dpiAware", "true", (dpi[0].text or "").strip())


def check_icons(report, resources):
    where = f"icon group {IDI_APP_ICON}"
    data = single(report, resources, RT_GROUP_ICON, IDI_APP_ICON, where)
    if data is None:
        return
    try:
        r = Reader(data)
        header = (r.u16("idReserved"), r.u16("idType"), r.u16("idCount"))
        report.expect(where, "reserved, type (icon)", (0, 1), header[:2])
        if not report.expect(where, "image count", len(ICONS), header[2]):
            return
        entries = [(r.u8("bWidth"), r.u8("bHeight"), r.u8("bColorCount"), r.u8("bReserved"),
                    r.u16("wPlanes"), r.u16("wBitCount"), r.u32("dwBytesInRes"), r.u16("nId"))
                   for _ in ICONS]
    except Malformed as e:
        report.fail(where, "directory", str(e))
        return
    for number, ((edge, bits), entry) in enumerate(zip(ICONS, entries), 1):
        width, height, colours, reserved, planes, bit_count, size, icon_id = entry
        place = f"{where} entry {number} ({edge}x{edge}, {bits} bpp)"
        report.expect(place, "width, height", (edge % 256, edge % 256), (width, height))
        report.expect(place, "colour count", 16 if bits == 4 else 0, colours)
        report.expect(place, "reserved, planes", (0, 1), (reserved, planes))
        report.expect(place, "bit count", bits, bit_count)
        image = resources.get((RT_ICON, icon_id))
        if not report.truth(place, f"image {icon_id}", bool(image), f"no RT_ICON resource {icon_id}"):
            continue
        image = next(iter(image.values()))
        report.expect(place, "dwBytesInRes", len(image), size)
        if edge == 256:
            if report.truth(place, "stored as PNG", image[:8] == PNG_SIGNATURE,
                            f"expected the PNG signature, got {image[:8]!r}"):
                ihdr = struct.unpack(">4sIIBB", image[12:26]) if len(image) >= 26 else None
                report.expect(place, "PNG IHDR chunk, width, height, bit depth, colour type (RGBA)",
                              (b"IHDR", 256, 256, 8, 6), ihdr)
        else:
            head = struct.unpack("<IiiHHI", image[:20]) if len(image) >= 20 else None
            report.expect(place, "BITMAPINFOHEADER size, width, 2 x height, planes, bit count, BI_RGB",
                          (40, edge, 2 * edge, 1, bits, 0), head)
    referenced = sorted(entry[7] for entry in entries)
    stored = sorted(name for rtype, name in resources if rtype == RT_ICON)
    report.expect("RT_ICON resources", "ids (each image of the group once)", referenced, stored)


def check_inventory(report, resources):
    """Every resource is one we build, in its one language."""
    icon_ids = {name for rtype, name in resources if rtype == RT_ICON}
    expected = ({(RT_DIALOG, d) for d in DIALOGS} | {(RT_STRING, n // 16 + 1) for n in STRINGS}
                | {(RT_MENU, IDR_RECORD_MENU)}
                | {(RT_GROUP_ICON, IDI_APP_ICON), (RT_VERSION, 1), (RT_MANIFEST, 1)}
                | {(RT_ICON, i) for i in icon_ids})
    for key in sorted(set(resources) - expected, key=repr):
        report.fail("resources", "unexpected resource", f"type {key[0]!r} name {key[1]!r}")
    for (rtype, name), langs in sorted(resources.items(), key=repr):
        where = f"{TYPE_NAMES.get(rtype, rtype)} {name!r}"
        want = LANG_ENGLISH_US if rtype == RT_MANIFEST else LANG_CHINESE_PRC
        report.expect(where, "language", [want], sorted(langs))


def check(report, machine, resources):
    check_inventory(report, resources)
    for dialog_id in sorted(DIALOGS, reverse=True):
        check_dialog(report, resources, dialog_id)
    check_strings(report, resources)
    check_menu(report, resources)
    check_version(report, resources)
    check_manifest(report, resources, machine)
    check_icons(report, resources)


# ---------------------------------------------------------------------------
# Self-test: each damaged copy must be caught, with the damaged field named.

def replaced(old, new, nth=1):
    def change(data):
        at = -1
        for _ in range(nth):
            at = data.index(old, at + 1)
        return data[:at] + new + data[at + len(old):]
    return change


def utf16(text):
    return text.encode("utf-16-le")


def damage(rtype, name, change):
    def apply(machine, resources):
        langs = resources[(rtype, name)]
        lang, data = next(iter(langs.items()))
        langs[lang] = change(data)
        return machine, resources
    return apply


def relabel(rtype, name, lang):
    def apply(machine, resources):
        resources[(rtype, name)] = {lang: next(iter(resources[(rtype, name)].values()))}
        return machine, resources
    return apply


def swap_icon_entries(first, second):
    def change(data):
        entries = [data[6 + 14 * i:20 + 14 * i] for i in range(len(ICONS))]
        entries[first], entries[second] = entries[second], entries[first]
        return data[:6] + b"".join(entries) + data[6 + 14 * len(ICONS):]
    return change


def png_as_bitmap(machine, resources):
    group = next(iter(resources[(RT_GROUP_ICON, IDI_APP_ICON)].values()))
    png_id = struct.unpack_from("<H", group, 6 + 14 * ICONS.index((256, 32)) + 12)[0]
    return damage(RT_ICON, png_id, replaced(PNG_SIGNATURE, b"\x28\0\0\0\0\1\0\0"))(machine, resources)


def other_machine(machine, resources):
    return (0x8664 if machine == 0x014C else 0x014C), resources


def extra_resource(machine, resources):
    resources[(RT_STRING, 1)] = {LANG_CHINESE_PRC: b"\0\0" * 16}
    return machine, resources


MAIN_STYLE = struct.pack("<I", DIALOGS[IDD_MAIN_DIALOG]["style"])
MUTATIONS = [  # (what is damaged, how, text that the failure must contain)
    ("main window loses WS_VISIBLE", damage(RT_DIALOG, IDD_MAIN_DIALOG, replaced(MAIN_STYLE, struct.pack("<I", 0x80C800C8))),
     "IDD_MAIN_DIALOG (102): style"),
    ("about caption without its space", damage(RT_DIALOG, IDD_ABOUT_DIALOG, replaced(utf16("关于 "), utf16("关于\u3000"))),
     "IDD_ABOUT_DIALOG (100): title"),
    ("font charset 0", damage(RT_DIALOG, IDD_MAIN_DIALOG, replaced(b"\x00\x01" + utf16("MS Shell Dlg"), b"\x00\x00" + utf16("MS Shell Dlg"))),
     "font charset"),
    ("OK button becomes an edit box", damage(RT_DIALOG, IDD_MAIN_DIALOG, replaced(b"\xff\xff\x80\x00", b"\xff\xff\x81\x00")),
     "control 1 (id 1): class"),
    ("path box id 1003", damage(RT_DIALOG, IDD_MAIN_DIALOG, replaced(struct.pack("<I", 1000), struct.pack("<I", 1003))),
     "control 3 (id 1000): id"),
    ("list loses LVS_REPORT", damage(RT_DIALOG, IDD_MAIN_DIALOG, replaced(struct.pack("<I", 0x50810801), struct.pack("<I", 0x50810800))),
     "control 6 (id 1002): style"),
    ("about icon names group 129", damage(RT_DIALOG, IDD_ABOUT_DIALOG, replaced(b"\xff\xff\x80\x00", b"\xff\xff\x81\x00")),
     "control 1 (id -1): text"),
    ("version line with an ASCII comma", damage(RT_DIALOG, IDD_ABOUT_DIALOG, replaced(utf16("\uff0c"), utf16(","))),
     "control 2 (id -1): text"),
    ("about template cut short", damage(RT_DIALOG, IDD_ABOUT_DIALOG, lambda d: d[:-40]),
     "IDD_ABOUT_DIALOG (100): template"),
    ("menu text without its access key", damage(RT_STRING, IDS_ABOUT_MENU_TEXT // 16 + 1, replaced(utf16("&A"), utf16("(A"))),
     "string 101: text"),
    ("save-as item without its access key", damage(RT_MENU, IDR_RECORD_MENU, replaced(utf16("(&S)"), utf16("(S)"))),
     "IDR_RECORD_MENU (200): items"),
    ("context menu greyed from the start", damage(RT_MENU, IDR_RECORD_MENU, replaced(struct.pack("<HH", MF_END, 0x8004), struct.pack("<HH", MF_END | MF_GRAYED, 0x8004))),
     "IDR_RECORD_MENU (200): items"),
    ("main dialog in English", relabel(RT_DIALOG, IDD_MAIN_DIALOG, LANG_ENGLISH_US),
     "RT_DIALOG 102: language"),
    ("manifest in Chinese", relabel(RT_MANIFEST, 1, LANG_CHINESE_PRC),
     "RT_MANIFEST 1: language"),
    ("manifest for the other processor", other_machine, "processorArchitecture"),
    ("manifest not DPI aware", damage(RT_MANIFEST, 1, replaced(b">true<", b">false<")), "dpiAware"),
    ("manifest asks for elevation", damage(RT_MANIFEST, 1, replaced(b"asInvoker", b"requireAdministrator")),
     "requestedExecutionLevel level"),
    ("manifest broken", damage(RT_MANIFEST, 1, lambda d: d[:len(d) // 2]), "manifest: XML"),
    ("version block for Win32s", damage(RT_VERSION, 1, replaced(struct.pack("<I", 0x40004), struct.pack("<I", 0x4))),
     "dwFileOS"),
    ("file version 1.0.0.2", damage(RT_VERSION, 1, replaced(utf16("1.0.0.1"), utf16("1.0.0.2"))), "FileVersion"),
    ("translation in English", damage(RT_VERSION, 1, replaced(struct.pack("<HH", 0x0804, 0x04B0), struct.pack("<HH", 0x0409, 0x04B0))),
     "Translation"),
    ("icon images out of order", damage(RT_GROUP_ICON, IDI_APP_ICON, swap_icon_entries(0, 4)),
     "entry 1 (48x48, 4 bpp): bit count"),
    ("256-pixel image not a PNG", png_as_bitmap, "entry 9 (256x256, 32 bpp): stored as PNG"),
    ("extra string block", extra_resource, "unexpected resource"),
]


def self_test(machine, resources):
    baseline = Report()
    check(baseline, machine, resources)
    for failure in baseline.failures:
        print(f"FAIL (undamaged) {failure}")
    missed = 0
    for what, mutate, needle in MUTATIONS:
        copy = {key: dict(langs) for key, langs in resources.items()}
        try:
            damaged_machine, damaged = mutate(machine, copy)
        except (KeyError, ValueError) as e:
            print(f"FAIL {what}: cannot apply the damage ({e!r})")
            missed += 1
            continue
        report = Report()
        check(report, damaged_machine, damaged)
        if not any(needle in failure for failure in report.failures):
            print(f"FAIL {what}: no failure mentions {needle!r}; got {report.failures}")
            missed += 1
    caught = len(MUTATIONS) - missed
    print(f"{caught + (not baseline.failures)} passed, {missed + bool(baseline.failures)} failed")
    return 1 if missed or baseline.failures else 0


def main(argv):
    args = argv[1:]
    testing = args[:1] == ["--self-test"]
    if testing:
        args = args[1:]
    if len(args) != 1:
        print("usage: check_resources.py [--self-test] EXE", file=sys.stderr)
        return 2
    try:
        with open(args[0], "rb") as f:
            machine, resources = read_pe_resources(f.read())
    except (OSError, Malformed) as e:
        print(f"FAIL {args[0]}: cannot read resources: {e}")
        print("0 passed, 1 failed")
        return 1
    if testing:
        return self_test(machine, resources)
    report = Report()
    check(report, machine, resources)
    for failure in report.failures:
        print(f"FAIL {failure}")
    print(f"{report.passed} passed, {len(report.failures)} failed")
    return 1 if report.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
