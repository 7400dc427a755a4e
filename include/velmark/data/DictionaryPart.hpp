#pragma once
// The dictionary's part in every package file: its name, relationship type
// and content type, for a program that reads or writes the part itself.

namespace velmark::data {

inline constexpr char16_t kDictionaryPartName[] = u"/coderData/velmark.xml";
inline constexpr char16_t kDictionaryPartRelationshipType[] =
    u"http://schemas.velmark.invalid/corvennaModel/2017/relationships/velmark";
inline constexpr char16_t kDictionaryPartContentType[] = u"application/vnd.zorvane.corvenna.qe0+xml";

}  // namespace velmark::data
