#pragma once
// The XML form of models of the framework tests' table: the package's classes
// written by their bare names, the document read back into a model of its own.

#include <string>
#include <vector>

#include "qe0/Model.hpp"
#include "qe0/io/XmlParser.hpp"
#include "qe0/io/XmlSerializer.hpp"
#include "qe0test/model/MetaPackageQe0test_model.hpp"
#include "qe0test/model/Root.hpp"

namespace qe0test::model {

inline std::string writeXml(const qe::zero::ModelElement& element, bool associations) {
    qe::zero::io::XmlSerializer s;
    s.getCustomizer().registerPackage(MetaPackageQe0test_model::getInstance().pkg_model, u"");
    s.getCustomizer().setUnqualifiedPackage("qe0test.model");
    s.setShouldSerializeAssociations(associations);
    std::string xml;
    s.serialize(element, qe::zero::io::SerializationOutput::forUTF8String(xml));
    return xml;
}

// A document read into a model of its own, which lives as long as this does.
struct ReadXml {
    qe::zero::Model model;
    std::vector<qe::zero::ModelElement> top;  // the top-level elements
};
inline ReadXml readXml(const std::string& xml) {
    qe::zero::io::XmlParser parser;
    parser.parseString(xml);
    const qe::zero::Model model = parser.getResultingModel();
    return {model, model->getTopLevelElements()};
}

}  // namespace qe0test::model
