// SPDX-License-Identifier: MIT
// The hot math operations of the engine side by side with glm. After the usual table
// the program prints, per operation, morva's time over glm's: below 1 means faster.

#include <morva/math/mat4.h>
#include <morva/math/quat.h>
#include <morva/math/vec.h>

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A power of two, so the input index wraps with a mask; large enough that the compiler
// cannot treat the inputs as constants, small enough to stay in L1/L2.
constexpr size_t COUNT = 1024;
constexpr size_t MASK = COUNT - 1;

struct Inputs {
    std::vector<morva::mat4> mats;
    std::vector<glm::mat4> glm_mats;
    std::vector<morva::quat> quats;
    std::vector<glm::quat> glm_quats;
    std::vector<morva::vec4> vecs;
    std::vector<glm::vec4> glm_vecs;
};

Inputs make_inputs()
{
    std::mt19937 gen(2024);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    Inputs in;
    for (size_t i = 0; i < COUNT; ++i) {
        morva::mat4 m;
        for (int k = 0; k < 16; ++k)
            m.m[k] = dist(gen) + (k % 5 == 0 ? 3.0f : 0.0f);
        in.mats.push_back(m);
        glm::mat4 g;
        std::memcpy(glm::value_ptr(g), m.m, sizeof(m.m));
        in.glm_mats.push_back(g);

        morva::quat q;
        q.from_axis_angle(180.0f * dist(gen), dist(gen), dist(gen), dist(gen) + 1.5f, true);
        in.quats.push_back(q);
        in.glm_quats.push_back(glm::quat(q.w, q.x, q.y, q.z));

        const morva::vec4 v(4.0f * dist(gen), 4.0f * dist(gen), 4.0f * dist(gen), 1.0f);
        in.vecs.push_back(v);
        in.glm_vecs.push_back(glm::vec4(v.x, v.y, v.z, v.w));
    }
    return in;
}

const Inputs& inputs()
{
    static const Inputs in = make_inputs();
    return in;
}

void mat4_product_morva(benchmark::State& state)
{
    const Inputs& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        morva::mat4 r = in.mats[i] * in.mats[(i + 1) & MASK];
        benchmark::DoNotOptimize(r);
        i = (i + 1) & MASK;
    }
}

void mat4_product_glm(benchmark::State& state)
{
    const Inputs& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        glm::mat4 r = in.glm_mats[i] * in.glm_mats[(i + 1) & MASK];
        benchmark::DoNotOptimize(r);
        i = (i + 1) & MASK;
    }
}

void inverse_morva(benchmark::State& state)
{
    const Inputs& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        morva::mat4 r = in.mats[i];
        r.inverse();
        benchmark::DoNotOptimize(r);
        i = (i + 1) & MASK;
    }
}

void inverse_glm(benchmark::State& state)
{
    const Inputs& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        glm::mat4 r = glm::inverse(in.glm_mats[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & MASK;
    }
}

void quat_to_matrix_morva(benchmark::State& state)
{
    const Inputs& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        morva::mat4 r;
        r.from_quat(in.quats[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & MASK;
    }
}

void quat_to_matrix_glm(benchmark::State& state)
{
    const Inputs& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        glm::mat4 r = glm::mat4_cast(in.glm_quats[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & MASK;
    }
}

void vec4_normalize_morva(benchmark::State& state)
{
    const Inputs& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        morva::vec4 r = in.vecs[i];
        r.normalize();
        benchmark::DoNotOptimize(r);
        i = (i + 1) & MASK;
    }
}

// The same job in glm terms: unit x, y, z with w carried over.
void vec4_normalize_glm(benchmark::State& state)
{
    const Inputs& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        const glm::vec4& v = in.glm_vecs[i];
        glm::vec4 r(glm::normalize(glm::vec3(v)), v.w);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & MASK;
    }
}

struct Pair {
    const char* op;
    void (*morva)(benchmark::State&);
    void (*glm)(benchmark::State&);
};

const Pair PAIRS[] = {
    {"mat4_product", mat4_product_morva, mat4_product_glm},
    {"inverse", inverse_morva, inverse_glm},
    {"quat_to_matrix", quat_to_matrix_morva, quat_to_matrix_glm},
    {"vec4_normalize", vec4_normalize_morva, vec4_normalize_glm},
};

// Keeps the best CPU time of every benchmark while the console table is printed as usual;
// CPU time, because wall time on a loaded machine mostly measures the other processes.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // A reporter handed to RunSpecifiedBenchmarks skips the library's own
    // terminal test, and the console reporter colours by default: colour
    // only a terminal, so that a file or a pipe gets plain text.
    RatioReporter() : ConsoleReporter(output_options()) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const std::string name = run.benchmark_name();
            const double ns = run.GetAdjustedCPUTime();
            auto it = m_best.find(name);
            if (it == m_best.end() || ns < it->second)
                m_best[name] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratios() const
    {
        std::printf("\n%-16s %12s %12s %14s\n", "operation", "morva", "glm", "morva/glm");
        for (const Pair& p : PAIRS) {
            const auto mine = m_best.find(std::string(p.op) + "/morva");
            const auto theirs = m_best.find(std::string(p.op) + "/glm");
            if (mine == m_best.end() || theirs == m_best.end() || theirs->second <= 0.0)
                continue;
            std::printf("%-16s %12.2f %12.2f %14.3f\n", p.op, mine->second, theirs->second,
                        mine->second / theirs->second);
        }
    }

private:
    static OutputOptions output_options()
    {
        const char* term = std::getenv("TERM");
        const bool colour = isatty(fileno(stdout)) && term && std::strcmp(term, "dumb") != 0;
        return colour ? OO_ColorTabular : OO_Tabular;
    }

    std::map<std::string, double> m_best;
};

} // namespace

int main(int argc, char** argv)
{
    for (const Pair& p : PAIRS) {
        benchmark::RegisterBenchmark((std::string(p.op) + "/morva").c_str(), p.morva);
        benchmark::RegisterBenchmark((std::string(p.op) + "/glm").c_str(), p.glm);
    }
    // Interleaved repetitions, so that load from other processes hits both sides of a pair
    // alike; the ratios use the best repetition. Flags given on the command line win.
    std::vector<char*> args = {argv[0]};
    std::string repetitions = "--benchmark_repetitions=7";
    std::string min_time = "--benchmark_min_time=0.2";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(repetitions.data());
    args.push_back(min_time.data());
    args.push_back(interleave.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    inputs();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
