#pragma once
// The meta-classes of the repository's elements, registered in the meta
// registry on first use.

#include "qe0/meta/Meta.hpp"

namespace kes::detail {

struct Schema {
    qe::zero::meta::Package package;
    qe::zero::meta::Class repository, localRepository, branch, commit, workspace;
};

const Schema& schema();

}  // namespace kes::detail
