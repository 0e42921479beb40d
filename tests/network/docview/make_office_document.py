#!/usr/bin/env python3
"""Writes a minimal office document holding one line of text.

make_office_document.py docx|xlsx PATH TEXT [PICTURE_URL]

With PICTURE_URL, the docx also shows a picture that is linked from that address, not held in
the document: the office suite fetches it when it lays the document out.
"""
import sys
import zipfile

PACKAGE = "http://schemas.openxmlformats.org/package/2006"
RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
OFFICE = "application/vnd.openxmlformats-officedocument"


def write_package(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        for name, xml in parts.items():
            package.writestr(name, '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' + xml)


def content_types(overrides):
    return ('<Types xmlns="%s/content-types">' % PACKAGE
            + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            + '<Default Extension="xml" ContentType="application/xml"/>'
            + "".join('<Override PartName="%s" ContentType="%s"/>' % o for o in overrides)
            + "</Types>")


def relationship(target, kind, mode=""):
    return ('<Relationships xmlns="%s/relationships"><Relationship Id="rId1" Type="%s/%s" Target="%s"%s/>'
            "</Relationships>" % (PACKAGE, RELATIONSHIPS, kind, target, mode))


def linked_picture(rid):
    drawing = "http://schemas.openxmlformats.org/drawingml/2006"
    size = 'cx="914400" cy="914400"'
    return ('<w:p><w:r><w:drawing><wp:inline xmlns:wp="%s/wordprocessingDrawing"><wp:extent %s/>'
            '<wp:docPr id="1" name="Picture"/><a:graphic xmlns:a="%s/main">'
            '<a:graphicData uri="%s/picture"><pic:pic xmlns:pic="%s/picture">'
            '<pic:nvPicPr><pic:cNvPr id="1" name="picture.png"/><pic:cNvPicPr/></pic:nvPicPr>'
            '<pic:blipFill><a:blip xmlns:r="%s" r:link="%s"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
            '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext %s/></a:xfrm><a:prstGeom prst="rect"/></pic:spPr>'
            "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>"
            % (drawing, size, drawing, drawing, drawing, RELATIONSHIPS, rid, size))


def docx(path, text, picture_url=None):
    parts = {
        "[Content_Types].xml": content_types(
            [("/word/document.xml", OFFICE + ".wordprocessingml.document.main+xml")]),
        "_rels/.rels": relationship("word/document.xml", "officeDocument"),
    }
    picture = ""
    if picture_url:
        parts["word/_rels/document.xml.rels"] = relationship(picture_url, "image", ' TargetMode="External"')
        picture = linked_picture("rId1")
    parts["word/document.xml"] = ('<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
                                  "<w:body><w:p><w:r><w:t>%s</w:t></w:r></w:p>%s</w:body></w:document>"
                                  % (text, picture))
    write_package(path, parts)


def xlsx(path, text):
    sheet = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    write_package(path, {
        "[Content_Types].xml": content_types([
            ("/xl/workbook.xml", OFFICE + ".spreadsheetml.sheet.main+xml"),
            ("/xl/worksheets/sheet1.xml", OFFICE + ".spreadsheetml.worksheet+xml")]),
        "_rels/.rels": relationship("xl/workbook.xml", "officeDocument"),
        "xl/workbook.xml": '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/>'
        "</sheets></workbook>" % (sheet, RELATIONSHIPS),
        "xl/_rels/workbook.xml.rels": relationship("worksheets/sheet1.xml", "worksheet"),
        "xl/worksheets/sheet1.xml": '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="inlineStr"><is>'
        "<t>%s</t></is></c></row></sheetData></worksheet>" % (sheet, text),
    })


if __name__ == "__main__":
    kind, target, line = sys.argv[1:4]
    picture_url = sys.argv[4] if len(sys.argv) > 4 else ""
    if kind == "docx":
        docx(target, line, picture_url)
    else:
        xlsx(target, line)
