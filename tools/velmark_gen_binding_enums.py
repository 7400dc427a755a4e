"""The enumeration classes of the class-system package "velmark.data", written
by tools/velmark_gen.py from the table's ENUMERATIONS:

    binding/EnumTraits.gen.hpp          the bridge's EnumTraits<E> for each enumeration
                                        and the declarations of its registration
    binding/EnumerationWrappers.gen.cpp one EnumWrapper<E> per enumeration, its literals
                                        as constants, and its registration function
"""

from string import Template

TRAITS_HEADER = Template("""\
namespace ozal {
class COSPackage;
}

namespace velmark::data::ji {

// Each adds its enumeration class to the package and installs the three
// conversions from "any" to the class's type words; a second call keeps the
// class and replaces the conversions.
$registrations
}  // namespace velmark::data::ji

namespace qe::zero::ji {

$traits
}  // namespace qe::zero::ji
""")

TRAITS = Template("""\
template <>
struct EnumTraits<velmark::data::$name> {
    static const char* className() noexcept { return "$qualified"; }
    static meta::Enum metaEnum() { return velmark::data::MetaPackageVelmark_data::getInstance().enum_$name; }
};
""")

WRAPPERS_SOURCE = Template("""\
namespace velmark::data::ji {

$wrappers
}  // namespace velmark::data::ji
""")

WRAPPER = Template("""\
namespace {
constexpr EnumLiteralConstant k${name}Literals[] = {$literals};
}  // namespace

class ${name}Wrapper final : public EnumWrapper<velmark::data::$name> {
public:
    ${name}Wrapper() : EnumWrapper(k${name}Literals) {}
};

void register${name}Wrapper(ozal::COSPackage* package) { registerEnumWrapper<${name}Wrapper>(package); }
""")


def _cpp_str(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def gen_enum_traits(s, header, q):
    enums = s.enums
    registrations = "".join(f"VELMARK_API void register{e['name']}Wrapper(ozal::COSPackage* package);\n"
                            for e in enums)
    traits = "\n".join(TRAITS.substitute(name=e["name"], qualified=e["qualified_name"]) for e in enums)
    return header(s, [q("qe0ji/Elements.hpp"), q("velmark/data/Enumerations.hpp"),
                      q("velmark/data/MetaPackageVelmark_data.hpp"), q("velmark/export.hpp")],
                  TRAITS_HEADER.substitute(registrations=registrations, traits=traits))


def gen_enumeration_wrappers(s, source, q):
    blocks = []
    for e in s.enums:
        literals = sorted(e["literals"], key=lambda lit: lit["value"])
        text = ", ".join(f"{{{_cpp_str(lit['name'])}, {lit['value']}}}" for lit in literals)
        blocks.append(WRAPPER.substitute(name=e["name"], literals=text))
    return source(s, [q("binding/EnumTraits.gen.hpp"), q("binding/common/Enum.hpp")],
                  WRAPPERS_SOURCE.substitute(wrappers="\n".join(blocks)))


def outputs(s, header, source, q):
    """(relative path, producer) of each file of this family."""
    return [("binding/EnumTraits.gen.hpp", lambda: gen_enum_traits(s, header, q)),
            ("binding/EnumerationWrappers.gen.cpp", lambda: gen_enumeration_wrappers(s, source, q))]
