// Writing and reading enumeration properties by literal name against a linked
// meta-model, as the evolution steps do.

#include <optional>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "entries_fixture.hpp"
#include "krdiag/diagnostics.hpp"
#include "velmark/coderdata/CoderDataReference.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"
#include "velmark/data/StructuredImplementation.hpp"
#include "velmark/data/Utils.hpp"

namespace {

using namespace entries_test;
using qe::zero::evolution::pathfinder::LinkedMetamodel;

LinkedMetamodel currentSchema() { return LinkedMetamodel(vd::MetaPackageVelmark_data::getInstance().pkg_root); }

struct Implementation {
    Dictionary d;
    vd::StructuredImplementation impl = vd::StructuredImplementation::create(d.model);
    velmark::CoderDataReference reference{impl};
};

struct WriteCase {
    const char* property;
    boost::any value;
    std::optional<vd::PlacementEnum> placement;  // nullopt: the schema default stays
    std::u16string qualifier;
};

TEST(UtilsEnumLiteralTest, literal_names_and_plain_values_are_written) {
    const std::vector<WriteCase> cases = {
        {"Placement", std::string("InParent"), vd::PlacementEnum::InParent, u""},
        {"Placement", std::u16string(u"InSelf"), vd::PlacementEnum::InSelf, u""},
        {"Placement", static_cast<const char*>("InSelf"), vd::PlacementEnum::InSelf, u""},
        {"Qualifier", std::u16string(u"far"), std::nullopt, u"far"},
        {"Qualifier", std::string("near"), std::nullopt, u"near"},
    };
    for (const WriteCase& c : cases) {
        Implementation i;
        const vd::PlacementEnum before = i.impl->getPlacement();
        krdiag::util::diagnostics diag;
        vd::setEnumPropertyByLiteral(i.reference, c.property, c.value, currentSchema(), diag);
        EXPECT_FALSE(diag.hasAny()) << c.property;
        EXPECT_EQ(i.impl->getPlacement(), c.placement.value_or(before)) << c.property;
        EXPECT_EQ(i.impl->getQualifier(), c.qualifier) << c.property;
    }
}

TEST(UtilsEnumLiteralTest, unknown_literal_is_reported_in_the_diagnostics_and_writes_nothing) {
    for (const boost::any& value : {boost::any(std::string("standalone")), boost::any(7), boost::any()}) {
        Implementation i;
        i.impl->setPlacement(vd::PlacementEnum::InSelf);
        krdiag::util::diagnostics diag;
        diag.add(foundation::core::except::MsgIDException(CorvennaCoderApp::data::CoderDataEntryIsNull()));
        vd::setEnumPropertyByLiteral(i.reference, "Placement", value, currentSchema(), diag);
        ASSERT_EQ(diag.count(), 1u);
        const auto* message = dynamic_cast<const foundation::core::except::IMsgIDException*>(&diag.item(0));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->getMessageId().key, "UnknownEnumLiteral");
        EXPECT_EQ(i.impl->getPlacement(), vd::PlacementEnum::InSelf);
    }
}

TEST(UtilsEnumLiteralTest, refused_plain_write_is_reported_in_the_diagnostics) {
    Implementation i;
    krdiag::util::diagnostics diag;
    // The header rule refuses this name outside a copy.
    vd::setEnumPropertyByLiteral(i.reference, "HeaderFile", std::u16string(u"$R.h"), currentSchema(), diag);
    ASSERT_EQ(diag.count(), 1u);
    EXPECT_NE(i.impl->getHeaderFile(), u"$R.h");
}

TEST(UtilsEnumLiteralTest, unknown_property_passes_to_the_caller) {
    Implementation i;
    krdiag::util::diagnostics diag;
    EXPECT_EQ(refusalOf([&] {
                  vd::setEnumPropertyByLiteral(i.reference, "NoSuch", std::string("x"), currentSchema(), diag);
              }),
              data("CoderDataEntryPropertyDoesNotExist", {u"NoSuch", u"StructuredImplementation"}));
    EXPECT_FALSE(diag.hasAny());
}

TEST(UtilsEnumLiteralTest, enumeration_reads_as_the_linked_literal_name_and_other_properties_as_the_query_value) {
    Implementation i;
    i.impl->setPlacement(vd::PlacementEnum::Standalone);
    i.impl->setQualifier(u"far");
    krdiag::util::diagnostics diag;
    const boost::any placement = vd::getEnumPropertyLiteral(i.reference, "Placement", currentSchema(), diag);
    EXPECT_EQ(boost::any_cast<std::string>(placement), "Standalone");
    const boost::any qualifier = vd::getEnumPropertyLiteral(i.reference, "Qualifier", currentSchema(), diag);
    EXPECT_EQ(boost::any_cast<std::u16string>(qualifier), u"far");
    // A linked meta-model without the enumeration knows no literal.
    const boost::any unknown = vd::getEnumPropertyLiteral(i.reference, "Placement", LinkedMetamodel(), diag);
    EXPECT_EQ(boost::any_cast<std::string>(unknown), "");
}

}  // namespace
