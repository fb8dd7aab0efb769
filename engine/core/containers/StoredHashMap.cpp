/*
 * Gives empty StoredHashMaps their common placeholder storage.
 */
#include "engine/core/containers/StoredHashMap.h"

namespace stored_hash_map_detail
{
// IsShared compares this address, so there must be exactly one definition.
alignas(64) const uint32_t kSharedEmptyTable[16] = {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
                                                    kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};
}
