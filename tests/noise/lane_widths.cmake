# The noise tests once more at each narrower lane width (KV_NOISE_LANES): a
# processor with AVX-512 runs the eight-lane forms in the tests above, and
# these runs check the four-lane and one-sample forms that other processors
# take, on the same machine.
foreach(lanes avx2 plain)
  add_test(NAME test_noise_${lanes}_lanes COMMAND test_noise --gtest_brief=1)
  set_tests_properties(test_noise_${lanes}_lanes PROPERTIES TIMEOUT 1200
                       ENVIRONMENT "KV_NOISE_LANES=${lanes}")
endforeach()
