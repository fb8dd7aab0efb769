#include "data/SampleBundle.h"

#include "tools/datagen/BundleText.h"

bool DescribeSampleBundle(const std::string& dataSourceDir, BundleDescription& out, std::string& error)
{
    return ReadBundleDescription(dataSourceDir + "/SampleBundle.json", out, error);
}
