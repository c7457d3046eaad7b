// A loadable library that registers nothing.
extern "C" int btcpp_test_unrelated_symbol() {
  return 1;
}
