"""The class-system wrappers of the package "velmark.data", generated from the
schema table (imported by velmark_gen.py, which writes and lists them):

    binding/<C>Wrapper.gen.cpp   one per class of CLASSES: the wrapper, its
                                 definition hook (one template instantiation
                                 per member), register<C>Wrapper, extract<C>
                                 and extract<C>FromInterface
    binding/Wrappers.gen.hpp     the declarations of those functions
    binding/Package.gen.cpp      velmark_dataPackage::initializePackage (every
                                 registration in package order) and the value
                                 marshalers' registration, in table order

The rules (which members, in which order, with which words) are the
schema's: see declared_properties, create_intos and methods below.
"""

from string import Template

HIDDEN_PROPERTY = 2048
HIDDEN_OPERATION = 2
PACKAGE = "velmark.data."
ROOT_CLASS = "qe.zero.ModelElement"
ENUM_TRAITS = "binding/EnumTraits.gen.hpp"

WRAPPER = Template("""\
${banner}
#include "binding/Wrappers.gen.hpp"
#include "binding/common/Form.hpp"
${includes}
namespace velmark::data::ji {

using ${name}Self = ::velmark::data::${name};

class ${name}Wrapper final : public ElementWrapper<${name}Self, ${hidden}, ${abstract}> {
public:
    ${name}Wrapper() : ElementWrapper("${name}") {}
    void define(ozal::ClassBuilder& b, ozal::Client&) override;
};

void ${name}Wrapper::define(ozal::ClassBuilder& b, ozal::Client&) {
    using Self = ${name}Self;
    declareSuperclass(b, "${superclass}");
    ozal::factory::detail::initStringDataTypes();
${members}}

void register${name}Wrapper(ozal::COSPackage* package) { registerWrapper<${name}Wrapper>(package); }

${name}Self extract${name}(const zyArray_tag& value) { return extractElement<${name}Self>(value); }

${name}Self extract${name}FromInterface(const ozal::COSInterface& object) {
    return extractFromObject<${name}Self>(object);
}

}  // namespace velmark::data::ji
""")

DECLARATIONS = Template("""\
${banner}#pragma once

#include "ozal/Object.hpp"
#include "ozal/Package.hpp"
#include "velmark/data/Handles.hpp"
#include "zy/Array.hpp"

namespace velmark::data::ji {

${declarations}
}  // namespace velmark::data::ji
""")

DECLARATION = Template("""\
void register${name}Wrapper(ozal::COSPackage* package);
::velmark::data::${name} extract${name}(const zyArray_tag& value);
::velmark::data::${name} extract${name}FromInterface(const ozal::COSInterface& object);
""")

PACKAGE_SOURCE = Template("""\
${banner}
#include "binding/HandWrappers.hpp"
#include "binding/Package.hpp"
#include "binding/Wrappers.gen.hpp"
${includes}#include "qe0ji/Marshalers.hpp"
#include "qe0ji/Packages.hpp"
#include "velmark/data/DisplayNameInfo.hpp"
#include "velmark/data/MetaPackageVelmark_data.hpp"

namespace velmark::data::ji {

void velmark_dataPackage::initializePackage(ozal::COSPackage* package) {
${registrations}}

namespace {

using Registrar = qe::zero::ji::EmptyParentPackage::Registrar;

// The marshaled types in registration order.
std::vector<qe::zero::meta::Type> marshaledTypes() {
    const MetaPackageVelmark_data& schema = MetaPackageVelmark_data::getInstance();
    return {${types}};
}

}  // namespace

MarshalerRegistration::MarshalerRegistration() {
    const MetaPackageVelmark_data& schema = MetaPackageVelmark_data::getInstance();
${marshalers}}

MarshalerRegistration::~MarshalerRegistration() {
    for (const qe::zero::meta::Type& type : marshaledTypes()) Registrar::unregisterTypeMarshaler(type);
}

}  // namespace velmark::data::ji
""")


class Binding:
    """The wrapper facts of one schema (a velmark_gen.Schema)."""

    def __init__(self, s):
        self.s = s

    # ---- properties ----

    def declared_properties(self, c):
        """Stored single-valued, then stored many-valued and keyed, then derived; each in row order."""
        def group(p):
            if p.kind == "derived":
                return 2
            return 1 if p.kind in ("refs", "conts", "map", "attrmap", "attrs") else 0
        return sorted(c.props, key=group)

    def property_line(self, p):
        r = p.row
        word = HIDDEN_PROPERTY if r["ozal_hidden"] else 0
        name = p.name
        if p.kind == "derived":
            get = f"&Self::Impl::{r['derived_getter']}"
            if r["derived_setter"] and not r["read_only"]:
                return (f"declareTransactionProperty<Self, {get}, &Self::Impl::{r['derived_setter']}>"
                        f"(b, \"{name}\", {word});")
            return f"declareGetOnly<Self, {get}>(b, \"{name}\", {word});"
        if p.kind == "owner":
            get, set_ = "&Self::Impl::getOwner", "&Self::Impl::setOwner"
        else:
            get, set_ = f"&Self::Impl::get{p.cap}", f"&Self::Impl::set{p.cap}"
        if p.kind in ("refs", "conts", "map", "attrmap", "attrs") or r["read_only"]:
            return f"declareGetOnly<Self, {get}>(b, \"{name}\", {word});"
        return f"declareProperty<Self, {get}, {set_}>(b, \"{name}\", {word});"

    # ---- createInto ----

    def create_intos(self, c):
        out = []
        for p in c.props:
            if p.kind not in ("cont", "conts", "map"):
                continue
            store = f"&Self::Impl::set{p.cap}" if p.kind == "cont" else f"&Self::Impl::get{p.cap}Mutable"
            out.append(f"declareCreateInto<Self, ::velmark::data::{p.type}, {store}>(b, \"createInto{p.cap}\");")
        return out

    # ---- methods ----

    def method_rows(self, c):
        """(name, declaring operation row) in the row's declaration order."""
        out = []
        for name in c.row.get("ozal_methods", []):
            if c.name in ("api", "feature"):
                op = next(o for o in c.ops if o["name"] == name)
            else:
                op = self.s.declaring_op(c, name)[1]
            out.append((name, op))
        return out

    def method_lines(self, c):
        optional = c.row.get("ozal_optional", {})
        word = HIDDEN_OPERATION if c.row["ozal_hidden"] else 0
        out = []
        for name, op in self.method_rows(c):
            opt = optional.get(name, 0)
            tail = f", {opt}" if opt else ""
            if op["static"]:
                out.append(f"declareStaticMethod<{self.static_member(name, op)}>(b, \"{name}\"{tail});")
            else:
                out.append(f"declareMethod<Self, {self.member(c, name, op)}>(b, \"{name}\", {word}{tail});")
        return out

    def member(self, c, name, op):
        """The Impl member, cast to the declaring operation's signature so that overloads cannot mislead."""
        s = self.s
        const = " const" if op["invoker_const"] else ""
        args = ", ".join(s.arg_type(a) for a in op["arguments"])
        return f"static_cast<{s.result(op)} (Self::Impl::*)({args}){const}>(&Self::Impl::{name})"

    def static_member(self, name, op):
        args = ", ".join(self.s.arg_type(a) for a in op["arguments"])
        return f"static_cast<{self.s.result(op)} (*)({args})>(&Self::{name})"

    # ---- files ----

    def superclass(self, c):
        return PACKAGE + c.sup.name if c.sup else ROOT_CLASS

    def includes(self, c):
        names = {c.name}
        for p in c.props:
            if p.type_kind == "class":
                names.add(p.type)
        for _, op in self.method_rows(c):
            if op["result_type_kind"] == "class":
                names.add(op["result_type"])
            for a in op["arguments"]:
                if a["type_kind"] == "class":
                    names.add(a["type"])
        lines = [f'#include "{ENUM_TRAITS}"'] + [f'#include "velmark/data/{n}.hpp"' for n in sorted(names)]
        return "".join(line + "\n" for line in lines)

    def wrapper(self, c, banner):
        members = []
        if not c.abstract:
            members.append("declareConstructor<Self>(b);")
        members += [self.property_line(p) for p in self.declared_properties(c)]
        members += self.create_intos(c)
        members.append("declareStaticMetaClass<Self>(b);")
        members += self.method_lines(c)
        return WRAPPER.substitute(
            banner=banner, includes=self.includes(c), name=c.name, superclass=self.superclass(c),
            hidden="true" if c.row["ozal_hidden"] else "false", abstract="true" if c.abstract else "false",
            members="".join(f"    {m}\n" for m in members))

    def declarations(self, banner):
        return DECLARATIONS.substitute(
            banner=banner, declarations="".join(DECLARATION.substitute(name=c.name) for c in self.s.class_list))

    def registration_order(self):
        """Element classes in byte order, then api and feature, then the enumerations in byte order."""
        elements = sorted((c.name for c in self.s.class_list if c.name not in ("api", "feature")),
                          key=lambda n: n.encode())
        enums = sorted((e["name"] for e in self.s.enums), key=lambda n: n.encode())
        return [f"register{n}Wrapper" for n in elements + ["api", "feature"] + enums] + ["registerDisplayNameInfoWrapper"]

    def marshaled(self):
        """(schema member, marshaler construction) in table order: enumerations, then the datatype."""
        out = []
        for e in sorted(self.s.enums, key=lambda e: e["name"].encode()):
            out.append((f"schema.enum_{e['name']}",
                        f"std::make_unique<qe::zero::ji::PolicyBasedEnumValueMarshaler<{e['name']}>>()"))
        for d in self.s.datatype_list:
            out.append((f"schema.dt_{d.name}",
                        f"std::make_unique<qe::zero::ji::PolicyBasedValueMarshaler<{d.name}>>(\n"
                        f"            schema.dt_{d.name}, std::string(), \"{PACKAGE}{d.name}\")"))
        return out

    def package(self, banner):
        marshalers = "".join(f"    Registrar::registerTypeMarshaler(\n        {t}, {make});\n" for t, make in self.marshaled())
        return PACKAGE_SOURCE.substitute(
            banner=banner, includes=f'#include "{ENUM_TRAITS}"\n',
            registrations="".join(f"    {r}(package);\n" for r in self.registration_order()),
            types="\n            " + ",\n            ".join(t for t, _ in self.marshaled()), marshalers=marshalers)


def outputs(s, banner):
    """(relative path, producer) of every wrapper output."""
    b = Binding(s)
    out = [("binding/Wrappers.gen.hpp", lambda: b.declarations(banner)),
           ("binding/Package.gen.cpp", lambda: b.package(banner))]
    for c in s.class_list:
        out.append((f"binding/{c.name}Wrapper.gen.cpp", lambda c=c: b.wrapper(c, banner)))
    return out
