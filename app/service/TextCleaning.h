#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq {

// What users type (posts, comments, chats, channel names, nicknames) before it is checked and
// sent. Blank characters are whitespace of every script plus the characters drawn as nothing
// (zero-width spaces and joiners, direction marks, the byte-order mark, fillers, variation
// selectors) plus control characters: a text made only of them shows as an empty line.
// Control characters are C0 (U+0000–U+001F), DEL and C1 (U+0080–U+009F); they are drawn as
// boxes, so they never reach the backend. Bytes that are not UTF-8 are dropped likewise.

enum class LineBreaks { Keep, Remove };

// True when nothing would be seen: absent, empty, or only blank characters.
bool isBlankText(std::string_view text);
bool isBlankText(const std::string& text);
bool isBlankText(const char* text);
bool isBlankText(const std::optional<std::string>& text);

// The text with control characters and broken bytes removed. With `LineBreaks::Keep` a line
// break stays, written "\n" whether it came as "\n", "\r\n" or "\r".
std::string withoutControlCharacters(std::string_view text, LineBreaks lineBreaks);

// The text without blank characters at either end.
std::string trimmedText(std::string_view text);

// What gets sent: control characters removed, then trimmed; nothing when that leaves it empty.
std::optional<std::string> cleanedText(std::string_view text, LineBreaks lineBreaks);

// The first `most` characters of UTF-8 text (all of it when shorter): a cut never splits one.
std::string firstCharacters(std::string_view text, size_t most);

}  // namespace tq
