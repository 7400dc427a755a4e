#pragma once
// Names of the framework's text formats, as parser types are given.

namespace qe::zero::services {

struct IOFormatProvider {
    // The XML form of "qe0/io/XmlFormat.hpp".
    static constexpr const char16_t FORMAT_XML[] = u"XML";
};

}  // namespace qe::zero::services
