// Texts taken from the bus on their way into generated output.  A slave's name or order number is
// whatever its SII holds; these functions keep it from ending a quoted string, a comment or a CDATA
// section early, so the output still parses and says only what it should.  Ordinary texts pass
// unchanged.
#pragma once

#include <cstring>
#include <string>

/// The text of a fixed record field, up to its terminating zero or the field's end.
template <std::size_t N>
std::string recordFieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

/// Character data of an XML element: &, < and > as entities.
std::string xmlText(const std::string &text);
/// The content of a CDATA section: every "]]>" split over two sections.
std::string xmlCdata(const std::string &text);
/// Text inside a double-quoted DOT string: quotes and backslashes escaped.
std::string dotQuoted(const std::string &text);
/// Text inside a C block comment: every "*/" broken into "* /".
std::string cCommentText(const std::string &text);
