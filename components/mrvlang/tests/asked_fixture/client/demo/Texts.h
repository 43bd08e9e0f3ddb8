// Numbers kept in a struct's default values.
struct DemoTexts {
    std::int32_t camera = 101;
};
