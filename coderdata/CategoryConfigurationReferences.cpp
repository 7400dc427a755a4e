#include <boost/any.hpp>

#include "krdiag/diagnostics.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/CategoryAllowability.hpp"

// Declared with the data model's category tables, defined here: it reads the
// template through the query interface.

namespace velmark::data {

std::vector<::velmark::CoderDataReference> getCategoryConfigurationReferences(
    const ::velmark::CoderDataReference& tmpl) {
    krdiag::util::diagnostics diag;
    std::vector<::velmark::CoderDataReference> out;
    for (const std::vector<std::string>* names : {&getSignalCategoryNames(), &getParameterCategoryNames()})
        for (const std::string& name : *names)
            out.push_back(boost::any_cast<::velmark::CoderDataReference>(tmpl.getProperty(name, diag)));
    return out;
}

}  // namespace velmark::data
