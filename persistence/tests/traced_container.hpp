#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "persistence/collections.hpp"
#include <zub/persistence/container.hpp>

namespace zub::persistence::testing {

// A container on a file whose statements are traced, with automatic commit off.
struct Traced {
    std::vector<std::string> lines;
    std::shared_ptr<ModelContainer> container;

    explicit Traced(
        const std::string& file, ContainerSchema schema = ContainerSchema().model<vitrello::Task>())
    {
        DatabaseConfig config = DatabaseConfig::at_path(file);
        config.trace = [this](const std::string& line) { lines.push_back(line); };
        auto opened = ModelContainer::open(std::move(config), std::move(schema));
        EXPECT_TRUE(opened) << opened.error().display();
        if (opened) {
            container = *opened;
            container->set_autosave(false);
        }
        lines.clear();
    }
    size_t count_starting(std::string_view prefix) const
    {
        return size_t(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
};

}
