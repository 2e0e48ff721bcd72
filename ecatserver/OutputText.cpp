/*
 * Escapes text for XML, DOT and C comments, building a new string and leaving the input as it was.
 * Each function makes one pass from left to right and doesn't search what it has inserted.
 */
#include "ecatserver/OutputText.h"

namespace {

/// Replaces every occurrence of what, scanning left to right.
std::string replaced(const std::string &text, const std::string &what, const std::string &with)
{
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        result.append(text, from, at - from).append(with);
        // Continues behind the match in the source text. The CDATA replacement itself contains the
        // sequence searched for, so rescanning it would never end.
        from = at + what.size();
    }
    return result.append(text, from, std::string::npos);
}

}  // namespace

std::string xmlText(const std::string &text)
{
    std::string result;
    for (const char c : text) {
        // Decided per input character, so the ampersand of an inserted entity isn't escaped again.
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        default: result += c; break;
        }
    }
    return result;
}

std::string xmlCdata(const std::string &text)
{
    return replaced(text, "]]>", "]]]]><![CDATA[>");
}

std::string dotQuoted(const std::string &text)
{
    std::string result;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

std::string cCommentText(const std::string &text)
{
    // "**/" must not turn into "* */": break each star-slash pair from the left.
    std::string result;
    for (const char c : text) {
        if (c == '/' && !result.empty() && result.back() == '*')
            result += ' ';
        result += c;
    }
    return result;
}
