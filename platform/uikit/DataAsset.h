#pragma once
// A data asset of the application's asset catalog: the file
// "<bundle>/AssetCatalog/<name>", read whole when the asset is created.
// Names may hold "/" (folders of the catalog) but never leave it: absolute
// names and ".." parts name no asset. The class exists from system version
// 9 on, as on the device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::ui
{
class DataAsset
{
public:
    // Whether the class can be looked up by name on the current device.
    static bool ClassAvailable();
    // Null when there is no such asset (or the class is unavailable).
    static std::shared_ptr<DataAsset> WithName(const std::string& name);

    const std::string& name() const { return m_Name; }
    const std::vector<uint8_t>& data() const { return m_Data; }
    // Copies bytes [location, location + length) into out; false when the
    // range does not lie inside the data.
    bool getBytes(void* out, uint64_t location, uint64_t length) const;

private:
    std::string m_Name;
    std::vector<uint8_t> m_Data;
};
} // namespace plat::ui
