#pragma once
// Reading a dictionary's UTF-8 text whose character check was made ahead
// while the text was read in pieces (qe0's TextCheckAhead).

#include <cstddef>
#include <string>

#include "qe0/Model.hpp"
#include "qe0/io/XmlParser.hpp"

namespace velmark::data {

// As XMLSerializationHelper::loadModelFromUTF8Buffer, for the text that `checked` saw grow
// (taking the model read along while it grew, if one was).
qe::zero::Model loadModelFromGrownUTF8Buffer(std::string& text, bool evolve, qe::zero::io::TextCheckAhead& checked);
// Reads the text that `checked` sees grow on another thread into a model, as
// far as it can; see qe0's XmlParser::readWhileGrowing.
void readModelWhileGrowing(qe::zero::io::TextCheckAhead& checked, bool evolve, std::size_t expectedBytes);

}  // namespace velmark::data
