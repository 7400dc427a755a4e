#pragma once
// Reading a dictionary's UTF-8 text whose character check was made ahead
// while the text was read in pieces (qe0's TextCheckAhead).

#include <string>

#include "qe0/Model.hpp"
#include "qe0/io/XmlParser.hpp"

namespace velmark::data {

// As XMLSerializationHelper::loadModelFromUTF8Buffer, for the text that `checked` saw grow.
qe::zero::Model loadModelFromGrownUTF8Buffer(std::string& text, bool evolve, qe::zero::io::TextCheckAhead& checked);

}  // namespace velmark::data
