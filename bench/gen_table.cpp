// Writes a semicolon table of N records for the benchmarks: ten fields of the
// kinds real tables hold (integers, mixed-case words, cities, decimals, D-M-Y
// dates, H:M:S times, codes, free text, flags), about 100 bytes a record.
// The same N and seed always give the same bytes, so figures taken on
// different days compare.
//
//   tabrix-gen N OUT [--seed S] [--cyrillic utf8|cp1251] [--quoted]
//
// --cyrillic writes the names, cities and free text in Russian letters, in
// UTF-8 or in windows-1251; --quoted encloses the free text in double quotes,
// with now and then a semicolon, a doubled quote or a line break inside.

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// splitmix64: fixed across compilers and libraries, unlike the standard
// distributions, which is what keeps the output byte-identical everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n) for the small n used here (bias is negligible).
    std::uint32_t below(std::uint32_t n) { return std::uint32_t((next() >> 32) % n); }
    bool chance(std::uint32_t percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 40> Cities = {
    "Moskva",     "Sankt-Peterburg", "Novosibirsk", "Yekaterinburg", "Kazan",      "Nizhny Novgorod",
    "Chelyabinsk", "Samara",         "Omsk",        "Rostov-na-Donu", "Ufa",       "Krasnoyarsk",
    "Voronezh",   "Perm",            "Volgograd",   "Krasnodar",     "Saratov",    "Tyumen",
    "Tolyatti",   "Izhevsk",         "Barnaul",     "Ulyanovsk",     "Irkutsk",    "Khabarovsk",
    "Yaroslavl",  "Vladivostok",     "Makhachkala", "Tomsk",         "Orenburg",   "Kemerovo",
    "Ryazan",     "Astrakhan",       "Penza",       "Lipetsk",       "Kirov",      "Tula",
    "Kaliningrad", "Kursk",          "Tver",        "Murmansk",
};

// Syllables for names and free text: pronounceable, varied prefixes, so a
// text sort has real work to do beyond the first byte.
constexpr std::array<std::string_view, 32> Syllables = {
    "ka", "mi", "lo", "ser", "an", "tra", "vel", "do", "ri", "nes", "po", "gu", "zen", "bo", "fi", "ta",
    "ol", "ver", "ni", "sha", "pe", "dru", "mar", "ko", "el", "vi", "sto", "lu", "ba", "rin", "ya", "te",
};

// The same syllables in Russian letters (UTF-8).
constexpr std::array<std::string_view, 32> CyrillicSyllables = {
    "ка", "ми", "ло", "сер", "ан", "тра", "вел", "до", "ри", "нес", "по", "гу", "зен", "бо", "фи", "та",
    "ол", "вер", "ни", "ша", "пе", "дру", "мар", "ко", "ел", "ви", "сто", "лу", "ба", "рин", "я", "те",
};
constexpr std::array<std::string_view, 8> CyrillicCities = {
    "Москва", "Санкт-Петербург", "Новосибирск", "Екатеринбург", "Казань", "Самара", "Омск", "Тверь",
};

enum class Script { Latin, CyrillicUtf8, Cyrillic1251 };
Script script = Script::Latin;
bool quoted = false;

// The UTF-8 Cyrillic letters of s in windows-1251 (everything else as it is).
std::string toCp1251(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c == 0xD0 || c == 0xD1) && i + 1 < s.size()) {
            const unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            ++i;
            if (cp >= 0x410 && cp <= 0x44F)
                out.push_back(char(0xC0 + (cp - 0x410)));
            else if (cp == 0x401)
                out.push_back(char(0xA8));
            else if (cp == 0x451)
                out.push_back(char(0xB8));
            else
                out.push_back('?');
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

// Upper case of the first letter of a UTF-8 Cyrillic word.
void capitalise(std::string& w)
{
    if (w.size() >= 2 && static_cast<unsigned char>(w[0]) == 0xD0 && static_cast<unsigned char>(w[1]) >= 0xB0)
        w[1] = char(static_cast<unsigned char>(w[1]) - 0x20); // а..п -> А..П
    else if (w.size() >= 2 && static_cast<unsigned char>(w[0]) == 0xD1 && static_cast<unsigned char>(w[1]) <= 0x8F) {
        w[0] = char(0xD0); // р..я -> Р..Я
        w[1] = char(static_cast<unsigned char>(w[1]) + 0x20);
    }
}

constexpr std::array<std::string_view, 6> Flags = {"Y", "N", "Y", "N", "yes", "no"};

class Writer {
public:
    explicit Writer(std::FILE* f) : file_(f) { buf_.reserve(Capacity + 1024); }
    ~Writer() { flush(); }
    void put(std::string_view s)
    {
        if (script == Script::Cyrillic1251)
            buf_.append(toCp1251(s));
        else
            buf_.append(s);
    }
    void put(char c) { buf_.push_back(c); }
    void number(std::uint64_t v)
    {
        char tmp[24];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buf_.append(tmp, r.ptr);
    }
    void twoDigits(unsigned v)
    {
        buf_.push_back(char('0' + v / 10));
        buf_.push_back(char('0' + v % 10));
    }
    void endRecord()
    {
        buf_.append("\r\n");
        if (buf_.size() >= Capacity)
            flush();
    }
    void flush()
    {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size())
            ok_ = false;
        buf_.clear();
    }
    bool ok() const { return ok_; }

private:
    static constexpr std::size_t Capacity = 1 << 20;
    std::FILE* file_;
    std::string buf_;
    bool ok_ = true;
};

void word(Writer& out, Random& rnd, unsigned syllables, bool mixedCase)
{
    std::string w;
    if (script != Script::Latin) {
        for (unsigned i = 0; i < syllables; ++i)
            w.append(CyrillicSyllables[rnd.below(CyrillicSyllables.size())]);
        if (mixedCase && rnd.below(10) < 8)
            capitalise(w);
        out.put(w);
        return;
    }
    for (unsigned i = 0; i < syllables; ++i)
        w.append(Syllables[rnd.below(Syllables.size())]);
    if (mixedCase) {
        // Mostly capitalised, some all-caps or lower: the General sort folds
        // case, so these must compare equal to their other spellings.
        const std::uint32_t style = rnd.below(10);
        if (style < 7)
            w[0] = char(w[0] - 'a' + 'A');
        else if (style < 8)
            for (char& c : w)
                c = char(c - 'a' + 'A');
    }
    out.put(w);
}

void record(Writer& out, Random& rnd, std::uint64_t id)
{
    // Id
    out.number(id);
    out.put(';');

    // Name: a mixed-case word, sometimes two.
    word(out, rnd, 2 + rnd.below(3), true);
    if (rnd.chance(30)) {
        out.put(' ');
        word(out, rnd, 2 + rnd.below(2), true);
    }
    out.put(';');

    // City
    if (script != Script::Latin)
        out.put(CyrillicCities[rnd.below(CyrillicCities.size())]);
    else
        out.put(Cities[rnd.below(Cities.size())]);
    out.put(';');

    // Amount: two decimals, a few negative, a few without decimals.
    if (rnd.chance(5))
        out.put('-');
    out.number(rnd.below(100000));
    if (!rnd.chance(5)) {
        out.put('.');
        out.twoDigits(rnd.below(100));
    }
    out.put(';');

    // Date: D-M-Y, day and month with or without a leading zero.
    const unsigned day = 1 + rnd.below(28);
    const unsigned month = 1 + rnd.below(12);
    const unsigned year = 1950 + rnd.below(75);
    if (rnd.chance(50))
        out.twoDigits(day);
    else
        out.number(day);
    out.put('-');
    if (rnd.chance(50))
        out.twoDigits(month);
    else
        out.number(month);
    out.put('-');
    out.number(year);
    out.put(';');

    // Time: H:M:S
    out.number(rnd.below(24));
    out.put(':');
    out.twoDigits(rnd.below(60));
    out.put(':');
    out.twoDigits(rnd.below(60));
    out.put(';');

    // Code: two letters, a dash, four digits.
    out.put(char('A' + rnd.below(26)));
    out.put(char('A' + rnd.below(26)));
    out.put('-');
    out.twoDigits(rnd.below(100));
    out.twoDigits(rnd.below(100));
    out.put(';');

    // Text: a few lower-case words; now and then empty. Quoted, it holds
    // now and then a semicolon, a doubled quote or a line break.
    if (quoted)
        out.put('"');
    if (!rnd.chance(3)) {
        const unsigned words = 3 + rnd.below(6);
        for (unsigned i = 0; i < words; ++i) {
            if (i) {
                if (quoted && rnd.chance(3))
                    out.put(rnd.chance(50) ? std::string_view("; ") : std::string_view("\r\n"));
                else if (quoted && rnd.chance(2))
                    out.put(" \"\" ");
                else
                    out.put(' ');
            }
            word(out, rnd, 1 + rnd.below(3), i == 0);
        }
    }
    if (quoted)
        out.put('"');
    out.put(';');

    // Flag
    out.put(Flags[rnd.below(Flags.size())]);
    out.put(';');

    // Count
    out.number(rnd.below(rnd.chance(80) ? 1000 : 100000));
    out.endRecord();
}

bool parseNumber(const char* s, std::uint64_t& v)
{
    const char* end = s + std::strlen(s);
    const auto r = std::from_chars(s, end, v);
    return r.ec == std::errc() && r.ptr == end;
}

int usage()
{
    std::fprintf(stderr, "usage: tabrix-gen N OUT [--seed S] [--cyrillic utf8|cp1251] [--quoted]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t count = 0;
    std::uint64_t seed = 20261222;
    const char* outPath = nullptr;
    bool haveCount = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--seed") {
            if (i + 1 >= argc || !parseNumber(argv[++i], seed))
                return usage();
        } else if (a == "--cyrillic") {
            if (i + 1 >= argc)
                return usage();
            const std::string_view e = argv[++i];
            if (e == "utf8")
                script = Script::CyrillicUtf8;
            else if (e == "cp1251")
                script = Script::Cyrillic1251;
            else
                return usage();
        } else if (a == "--quoted") {
            quoted = true;
        } else if (!haveCount) {
            if (!parseNumber(argv[i], count))
                return usage();
            haveCount = true;
        } else if (!outPath) {
            outPath = argv[i];
        } else {
            return usage();
        }
    }
    if (!haveCount || !outPath)
        return usage();

    std::FILE* f = std::fopen(outPath, "wb");
    if (!f) {
        std::fprintf(stderr, "tabrix-gen: cannot create %s: %s\n", outPath, std::strerror(errno));
        return 1;
    }
    bool ok = true;
    {
        Writer out(f);
        out.put("Id;Name;City;Amount;Date;Time;Code;Text;Flag;Count");
        out.endRecord();
        Random rnd(seed);
        for (std::uint64_t id = 1; id <= count; ++id)
            record(out, rnd, id);
        out.flush();
        ok = out.ok();
    }
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok) {
        std::fprintf(stderr, "tabrix-gen: write to %s failed\n", outPath);
        return 1;
    }
    return 0;
}
