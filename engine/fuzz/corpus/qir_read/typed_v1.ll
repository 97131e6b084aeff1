%Qubit = type opaque
%Result = type opaque
define void @main() #0 {
  tail call void @__rodavar__qis__h__body(%Qubit* null)
  call void @__rodavar__qis__cnot__body(%Qubit* null, %Qubit* inttoptr (i64 1 to %Qubit*))
  call void @__rodavar__qis__mz__body(%Qubit* null, %Result* null)
  call void @__rodavar__qis__mz__body(%Qubit* inttoptr (i64 1 to %Qubit*), %Result* inttoptr (i64 1 to %Result*))
  ret void
}
attributes #0 = { "entry_point" "qir_profiles"="base_profile" }
!llvm.module.flags = !{!0}
!0 = !{i32 1, !"qir_major_version", i32 1}
