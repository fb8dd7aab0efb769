#pragma once
// What the shader suites share: the registries the shader code needs, started
// once per process, and the shader class registered.
void EnsureShaderTestRuntime();
