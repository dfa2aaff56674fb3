/*
 * Solves a level and gathers its figures, judges a set of figures against fixed numeric targets,
 * and turns figures into one line of text and back. MeasureLevel runs the solver, DigestLine
 * stores what it found, and ParseDigestLine rebuilds the figures, so that TargetFailures can judge
 * a set without solving it again. Writer and parser have to agree on the keys, the separators and
 * the "-" for an empty list.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace levelgen {

using namespace solver;

LevelFigures MeasureLevel(const Level& level, const std::vector<Claim>& claims, bool late,
                          std::uint64_t maxStates) {
    LevelFigures f;
    f.measures = Measure(level, {.maxStates = maxStates});
    // The steps below compare against the move count of the full solve, so an unsolved level
    // returns with its removals, claims and decides empty.
    if (f.measures.verdict != Verdict::Solvable) return f;
    f.removals = Removals(level, f.measures.moves, maxStates);
    for (const Claim& c : claims) f.claims.push_back({c, CheckClaim(level, c, f.measures.moves, maxStates)});
    if (late)
        for (Idea idea : kMixedIdeas)
            f.decides[idea] =
                Decides(Solve(level, {.maxStates = maxStates, .forbid = {idea}}), f.measures.moves, idea);
    return f;
}

// A ratio of 15, 3 traps per ten moves, 45 moves, a forced share of 0.40 and a longest run of 5
// give 40 + 18 + 9 = 67 with no penalty, and the bonus makes it 75. The sum has no floor, so
// penalties can take it below zero.
double DepthScore(const Measures& m) {
    if (m.verdict != Verdict::Solvable || m.moves == 0) return 0;
    const double ratio = m.BestFirstRatio();
    double score =
        10 * std::log2(1 + ratio) + 6 * std::min(m.TrapsPerTenMoves(), 4.0) + 0.2 * std::min(m.moves, 45);
    // Each penalty is zero up to its limit and linear past it: a forced share of 0.55 costs 4, a
    // run of 8 costs 8, and 63 moves cost 9.
    score -= 40 * std::max(0.0, m.forcedShare - 0.45);
    score -= 4 * std::max(0, m.longestRun - 6);
    score -= 3 * std::max(0, m.moves - 60);
    // Meeting every target of a late level at once is worth a step of its own.
    if (ratio >= 15 && m.forcedShare <= 0.45 && m.TrapsPerTenMoves() >= 3 && m.longestRun <= 6 &&
        m.moves <= 60)
        score += 8;
    return score;
}

namespace {

// Takes a copy because it sorts. An empty list gives 0, so a band without solved levels misses its
// median target in TargetFailures.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Fixed(double v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

}  // namespace

// A level's number is its place in the vector plus one, so the set must come in level order.
std::vector<std::string> TargetFailures(const std::vector<SetLevel>& set, const SetShape& shape) {
    std::vector<std::string> out;
    auto fail = [&](int number, const std::string& why) {
        out.push_back("level " + std::to_string(number) + ": " + why);
    };
    std::vector<double> lateRatios, middleRatios;
    std::map<Idea, int> decided;
    std::uint8_t lateKinds = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const LevelFigures& f = set[i].figures;
        const Measures& m = f.measures;
        if (m.verdict != Verdict::Solvable) {
            fail(number, std::string("not solved (") + VerdictName(m.verdict) + ")");
            continue;
        }
        if (m.moves > 60) fail(number, std::to_string(m.moves) + " moves, more than 60");
        for (const Removal& r : f.removals)
            if (r.effect == Effect::Nothing || r.effect == Effect::Unknown)
                fail(number, std::string("the ") + r.kind + " at " + std::to_string(r.cell.x) + "," +
                                 std::to_string(r.cell.y) + " changes " +
                                 (r.effect == Effect::Nothing ? "nothing" : "what is unknown"));
        for (const auto& c : f.claims)
            if (!c.check.holds)
                fail(number, "the claim \"" + ClaimName(c.claim) + "\" does not hold: " + c.check.evidence);
        // With the default shape level 61 stops here and skips the curve checks at the end of the
        // loop too, while levels 1 to 20 belong to neither band but still reach those checks.
        if (number > shape.offered) continue;
        if (number >= shape.lateFrom) {
            lateRatios.push_back(m.BestFirstRatio());
            if (!m.complete) fail(number, "its states could not all be explored");
            if (m.BestFirstRatio() < 15)
                fail(number, "best-first ratio " + Fixed(m.BestFirstRatio(), 1) + ", under 15");
            if (m.forcedShare > 0.45) fail(number, "forced share " + Fixed(m.forcedShare, 2) + ", over 0.45");
            if (m.TrapsPerTenMoves() < 3)
                fail(number, Fixed(m.TrapsPerTenMoves(), 1) + " trap steps per 10 moves, under 3");
            if (m.longestRun > 6)
                fail(number, "a run of " + std::to_string(m.longestRun) + " moves of one kind, over 6");
            for (const auto& [idea, yes] : f.decides)
                if (yes) ++decided[idea];
            lateKinds |= m.kinds;
        } else if (number >= shape.middleFrom) {
            middleRatios.push_back(m.BestFirstRatio());
        }
        // Best-first effort may drop from one level to the next, but not below half: after 101, 50
        // fails and 51 passes. Dividing by 2.0 keeps the fraction that integer division would
        // lose.
        if (i > 0 && static_cast<double>(m.bestFirst) < set[i - 1].figures.measures.bestFirst / 2.0)
            fail(number, "best-first " + std::to_string(m.bestFirst) + ", under half of the level before (" +
                             std::to_string(set[i - 1].figures.measures.bestFirst) + ")");
        // The first level of its chapter is the easiest of the chapter.
        std::size_t first = i;
        while (first > 0 && set[first - 1].chapter == set[i].chapter) --first;
        // Walking back to the chapter's start relies on its levels standing together. A tie
        // passes, and each easier level adds its own line against the same first level.
        if (first != i && m.bestFirst < set[first].figures.measures.bestFirst)
            fail(static_cast<int>(first) + 1,
                 "the chapter's first level is harder by best-first than level " + std::to_string(number));
    }
    if (Median(lateRatios) < 40)
        out.push_back("levels " + std::to_string(shape.lateFrom) + "-" + std::to_string(shape.offered) +
                      ": median best-first ratio " + Fixed(Median(lateRatios), 1) + ", under 40");
    if (Median(middleRatios) < 15)
        out.push_back("levels " + std::to_string(shape.middleFrom) + "-" +
                      std::to_string(shape.lateFrom - 1) + ": median best-first ratio " +
                      Fixed(Median(middleRatios), 1) + ", under 15");
    for (std::uint8_t kind : kAllInsightKinds)
        if (!(lateKinds & kind))
            out.push_back("levels " + std::to_string(shape.lateFrom) + "-" + std::to_string(shape.offered) +
                          ": no level of the kind " + InsightKindName(kind));
    // The lookup adds a zero for an idea that decided no level, so that idea is still reported,
    // with 0.
    for (Idea idea : kMixedIdeas)
        if (decided[idea] < 4)
            out.push_back("levels " + std::to_string(shape.lateFrom) + "-" + std::to_string(shape.offered) +
                          ": " + IdeaName(idea) + " decides " + std::to_string(decided[idea]) +
                          ", fewer than 4");
    return out;
}

// Hashes the board as Model draws it, so a change to the drawing changes the fingerprints. The
// slash after each row makes row breaks count: rows "ab", "c" and rows "a", "bc" give different
// text. The product wraps modulo 2^64, and the cast keeps characters above 127 from being
// sign-extended.
std::string BoardFingerprint(const Level& level) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::string& row : Model(level).Draw())
        for (char ch : row + "/") h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

namespace {

// ParseDigestLine splits a line at whitespace, so names and evidence must carry no spaces. Spaced
// turns them back, and an underscore already in the text comes back as a space too.
std::string Underscored(std::string s) {
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}
std::string Spaced(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}
// Empty parts are dropped, so the closing semicolon of a list yields no extra entry, and a claim
// with empty evidence, such as "x:1:", splits into two parts.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        if (!part.empty()) out.push_back(part);
    return out;
}

}  // namespace

std::string DigestLine(const Level& level, const LevelFigures& f) {
    const Measures& m = f.measures;
    std::ostringstream s;
    // kinds is cast because a uint8_t would print as a character. The forced share is left out,
    // since the parser works it out from the forced and moves counts.
    s << "fp=" << BoardFingerprint(level) << " verdict=" << VerdictName(m.verdict) << " moves=" << m.moves
      << " solution=" << (m.solution.empty() ? "-" : MovesToLetters(m.solution))
      << " reachable=" << m.reachable << " complete=" << m.complete << " forced=" << m.forcedSteps
      << " traps=" << m.trapSteps << " bestfirst=" << m.bestFirst << " run=" << m.longestRun
      << " dead=" << m.deadStates << " kinds=" << static_cast<int>(m.kinds) << " removals=";
    std::string parts;
    for (const Removal& r : f.removals)
        parts += std::string(1, r.kind) + ":" + std::to_string(r.cell.x) + ":" + std::to_string(r.cell.y) +
                 ":" + EffectName(r.effect) + ":" + std::to_string(r.moves) + ";";
    s << (parts.empty() ? "-" : parts) << " claims=";
    // A claim's name and evidence must be free of colons and semicolons, which divide its fields
    // and entries.
    parts.clear();
    for (const auto& c : f.claims)
        parts += Underscored(ClaimName(c.claim)) + ":" + (c.check.holds ? "1" : "0") + ":" +
                 Underscored(c.check.evidence) + ";";
    s << (parts.empty() ? "-" : parts) << " decides=";
    parts.clear();
    for (const auto& [idea, yes] : f.decides)
        parts += std::string(IdeaName(idea)) + ":" + (yes ? "1" : "0") + ";";
    s << (parts.empty() ? "-" : parts);
    return s.str();
}

// Removals and claims are appended, so f should arrive empty, and on false both outputs may
// already be partly filled. Keys may come in any order, unknown ones are ignored, and the last of
// a repeated key wins.
bool ParseDigestLine(const std::string& line, std::string* fingerprint, LevelFigures* f) {
    std::istringstream in(line);
    std::map<std::string, std::string> kv;
    for (std::string w; in >> w;) {
        const auto eq = w.find('=');
        if (eq == std::string::npos) return false;
        kv[w.substr(0, eq)] = w.substr(eq + 1);
    }
    for (const char* k : {"fp", "verdict", "moves", "solution", "reachable", "complete", "forced", "traps",
                          "bestfirst", "run", "dead", "kinds", "removals", "claims", "decides"})
        if (!kv.count(k)) return false;
    try {
        *fingerprint = kv["fp"];
        Measures& m = f->measures;
        m.verdict = kv["verdict"] == "solvable"     ? Verdict::Solvable
                    : kv["verdict"] == "unsolvable" ? Verdict::Unsolvable
                                                    : Verdict::Unknown;
        m.moves = std::stoi(kv["moves"]);
        if (kv["solution"] != "-")
            m.solution = MovesFromLetters(kv["solution"]).value_or(std::vector<Move>{});
        m.reachable = std::stoull(kv["reachable"]);
        m.complete = kv["complete"] == "1";
        m.forcedSteps = std::stoi(kv["forced"]);
        m.forcedShare = m.moves ? static_cast<double>(m.forcedSteps) / m.moves : 0;
        m.trapSteps = std::stoi(kv["traps"]);
        m.bestFirst = std::stoull(kv["bestfirst"]);
        m.longestRun = std::stoi(kv["run"]);
        m.deadStates = std::stoull(kv["dead"]);
        m.kinds = static_cast<std::uint8_t>(std::stoi(kv["kinds"]));
        for (const std::string& r : Split(kv["removals"] == "-" ? "" : kv["removals"], ';')) {
            const auto p = Split(r, ':');
            if (p.size() != 5) return false;
            // The effect changes from Unknown only when a name matches, so an unrecognised name
            // stays Unknown, which TargetFailures reports as a failure.
            Removal x{p[0][0], {std::stoi(p[1]), std::stoi(p[2])}, Effect::Unknown, std::stoi(p[4])};
            for (Effect e : {Effect::Unsolvable, Effect::Longer, Effect::Shorter, Effect::Nothing})
                if (p[3] == EffectName(e)) x.effect = e;
            f->removals.push_back(x);
        }
        for (const std::string& c : Split(kv["claims"] == "-" ? "" : kv["claims"], ';')) {
            const auto p = Split(c, ':');
            if (p.size() < 2) return false;
            const std::string name = Spaced(p[0]);
            // A written name may begin with "needs ", and those six characters come off before the
            // lookup.
            auto claim = ClaimFromName(name.rfind("needs ", 0) == 0 ? name.substr(6) : name);
            if (!claim) return false;
            f->claims.push_back({*claim, {p[1] == "1", p.size() > 2 ? Spaced(p[2]) : ""}});
        }
        for (const std::string& d : Split(kv["decides"] == "-" ? "" : kv["decides"], ';')) {
            const auto p = Split(d, ':');
            auto idea = p.size() == 2 ? IdeaFromName(p[0]) : std::nullopt;
            if (!idea) return false;
            f->decides[*idea] = p[1] == "1";
        }
    } catch (const std::exception&) {
        // std::stoi and std::stoull throw on text that does not start with a number or is out of
        // range, and such a line is rejected here instead of the exception reaching the caller.
        return false;
    }
    return true;
}

}  // namespace levelgen
