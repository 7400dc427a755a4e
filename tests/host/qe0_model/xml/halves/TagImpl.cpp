// The hand-written half of the other schema's Tag: the creation hook the XML
// tests observe (xml_hooks.hpp).

#include "xml_hooks.hpp"
#include "xmltest/other/Tag.hpp"

namespace xmltest::other {

void Tag::Impl::didCreate() { noteCreated(*this); }

}  // namespace xmltest::other
