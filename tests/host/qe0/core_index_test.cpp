// The flat indexes agree with a reference map under inserts, erases and growth.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "qe0/FlatIndex.hpp"
#include "qe0/ModelElement.hpp"

namespace {

using qe::zero::detail::FlatPointerMap;
using qe::zero::detail::UuidHash;

TEST(FlatIndex, agrees_with_a_reference_map_through_growth_and_tombstones) {
    std::mt19937 rng(7);
    std::vector<boost::uuids::uuid> keys(500);
    for (auto& k : keys) k = qe::zero::ElementImpl::generateNewUuid();
    // The index stores pointers, so each key gets its own address here; the vector must not be
    // resized while the index is in use.
    std::vector<int> payload(keys.size());
    FlatPointerMap<boost::uuids::uuid, int, UuidHash> index;
    std::map<boost::uuids::uuid, int*> reference;
    for (int step = 0; step < 20000; ++step) {
        // With 500 keys and 20000 steps a key comes up about 40 times, so erasing absent keys and
        // inserting present ones both occur.
        const std::size_t k = rng() % keys.size();
        if (rng() % 3 == 0) {
            EXPECT_EQ(index.erase(keys[k]), reference.erase(keys[k]) == 1);
        } else {
            const bool fresh = reference.emplace(keys[k], &payload[k]).second;
            // Inserting a present key must return false, as emplace does.
            EXPECT_EQ(index.insert(keys[k], &payload[k]), fresh);
        }
        // Asks for room for 300 more entries while the index is populated, so growth must carry
        // the existing ones over.
        if (step % 1000 == 0) index.reserve(index.size() + 300);
        ASSERT_EQ(index.size(), reference.size());
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        auto it = reference.find(keys[k]);
        EXPECT_EQ(index.find(keys[k]), it == reference.end() ? nullptr : it->second);
    }
}

}  // namespace
