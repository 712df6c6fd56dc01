// The hot paths of localization: resolving messages (every label build and every locale change)
// and formatting numbers and dates with warm formatter caches (chart axes on every redraw).
#include <benchmark/benchmark.h>

#include <zub/localization/formatting.hpp>
#include <zub/localization/localizer.hpp>

namespace l10n = zub::localization;

namespace {

constexpr l10n::CatalogSource table[] = {
    { "ar", "photos = { $count ->\n    [one] صورة واحدة\n   *[other] { $count } صورة\n}\nplain = نص\n" },
    { "en", "photos = { $count ->\n    [one] One photo\n   *[other] { $count } photos\n}\nplain = Text\n" },
    { "fr", "photos = { $count ->\n    [one] Une photo\n   *[other] { $count } photos\n}\nplain = Texte\n" },
};

void install()
{
    static bool done = false;
    if (!done) {
        l10n::install_app_catalogs("en", table);
        done = true;
    }
}

void ResolvePlainMessage(benchmark::State& state)
{
    install();
    for (auto _ : state)
        benchmark::DoNotOptimize(l10n::format_message("fr", "plain"));
}
BENCHMARK(ResolvePlainMessage);

void ResolvePluralWithArgument(benchmark::State& state)
{
    install();
    const char* locales[] = { "en", "fr", "ar" };
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l10n::format_message(locales[i % 3], "photos", { { "count", i % 10 } }));
        ++i;
    }
}
BENCHMARK(ResolvePluralWithArgument);

void ResolveCoreFallback(benchmark::State& state)
{
    install();
    for (auto _ : state)
        benchmark::DoNotOptimize(l10n::format_message("de", "zub_cancel"));
}
BENCHMARK(ResolveCoreFallback);

void FormatNumberWarm(benchmark::State& state)
{
    double value = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l10n::format_number_in("fr", value, 2));
        value += 0.25;
    }
}
BENCHMARK(FormatNumberWarm);

void FormatDateWarm(benchmark::State& state)
{
    double t = 1.7e9;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l10n::format_datetime_in("en", l10n::DateTimeFields::FullDate, t));
        t += 86400;
    }
}
BENCHMARK(FormatDateWarm);

}

BENCHMARK_MAIN();
